/*
 * Sets the music button's look through OptionLook from the stored flag, before the toggle flips
 * it.
 */
#include "game/menu/MusicButton.h"

#include "engine/prefs/Prefs.h"
#include "engine/scene/Engine.h"
#include "game/menu/OptionLook.h"

namespace game {

ENGINE_REGISTER_COMPONENT(MusicButton)

void MusicButton::describe(engine::TypeBuilder<MusicButton>& t) {
    t.op<&MusicButton::ChangeColor>("ChangeColor");
}

void MusicButton::ChangeColor() {
    // A missing key reads as 1, so the first press ever paints the unselected look.
    OptionLook::paint(&gameObject(), engine().prefs().getInt("MusicEnabled", 1) != 1);
}

} // namespace game
