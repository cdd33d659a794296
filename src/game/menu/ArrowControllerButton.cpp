/*
 * Makes the arrows the stored driving control and repaints the two option buttons to match.
 */
#include "game/menu/ArrowControllerButton.h"

#include "engine/prefs/Prefs.h"
#include "engine/scene/Engine.h"
#include "game/menu/OptionLook.h"

namespace game {

ENGINE_REGISTER_COMPONENT(ArrowControllerButton)

void ArrowControllerButton::describe(engine::TypeBuilder<ArrowControllerButton>& t) {
    t.field<&ArrowControllerButton::joystickControllerButton>("joystickControllerButton")
        .op<&ArrowControllerButton::ChangeColor>("ChangeColor");
}

void ArrowControllerButton::ChangeColor() {
    // PlayerMovement compares against this exact text; with another spelling it would fall through
    // to the joystick scheme.
    engine().prefs().setString("SelectedController", "arrows");
    OptionLook::paint(&gameObject(), true);
    OptionLook::paint(joystickControllerButton.get(), false);
}

} // namespace game
