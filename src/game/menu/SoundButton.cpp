/*
 * Sets the sound button's look through OptionLook from the stored flag, before the toggle flips
 * it.
 */
#include "game/menu/SoundButton.h"

#include "engine/prefs/Prefs.h"
#include "engine/scene/Engine.h"
#include "game/menu/OptionLook.h"

namespace game {

ENGINE_REGISTER_COMPONENT(SoundButton)

void SoundButton::describe(engine::TypeBuilder<SoundButton>& t) {
    t.op<&SoundButton::ChangeColor>("ChangeColor");
}

void SoundButton::ChangeColor() {
    // A missing key reads as 1, so the first press ever paints the unselected look.
    OptionLook::paint(&gameObject(), engine().prefs().getInt("SoundEnabled", 1) != 1);
}

} // namespace game
