/*
 * Paints the music button from the flag as it stands before the toggle: a stored 1 gives the
 * unselected look, as PlayPauseMusic then writes 0.
 */
#include "game/menu/MusicButton.h"

#include "engine/prefs/Prefs.h"
#include "engine/scene/Engine.h"
#include "game/menu/OptionLook.h"
#include "game/state/PrefKeys.h"

namespace game {

ENGINE_REGISTER_COMPONENT(MusicButton)

void MusicButton::describe(engine::TypeBuilder<MusicButton>& t) {
    t.op<&MusicButton::ChangeColor>("ChangeColor");
}

void MusicButton::ChangeColor() {
    OptionLook::paint(&gameObject(), PrefKeys::musicEnabled.get(engine().prefs()) != 1);
}

} // namespace game
