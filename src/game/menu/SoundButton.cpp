/*
 * Paints the sound button from the flag as it stands before the toggle: a stored 1 gives the
 * unselected look, as PlayPauseSound then writes 0.
 */
#include "game/menu/SoundButton.h"

#include "engine/prefs/Prefs.h"
#include "engine/scene/Engine.h"
#include "game/menu/OptionLook.h"
#include "game/state/PrefKeys.h"

namespace game {

ENGINE_REGISTER_COMPONENT(SoundButton)

void SoundButton::describe(engine::TypeBuilder<SoundButton>& t) {
    t.op<&SoundButton::ChangeColor>("ChangeColor");
}

void SoundButton::ChangeColor() {
    OptionLook::paint(&gameObject(), PrefKeys::soundEnabled.get(engine().prefs(), 1) != 1);
}

} // namespace game
