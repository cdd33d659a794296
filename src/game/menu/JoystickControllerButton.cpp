/*
 * Makes the joystick the stored driving control by passing false for arrows, then paints this
 * button as chosen and the arrow button as not.
 */
#include "game/menu/JoystickControllerButton.h"

#include "engine/scene/Engine.h"
#include "game/menu/OptionLook.h"
#include "game/state/Settings.h"

namespace game {

ENGINE_REGISTER_COMPONENT(JoystickControllerButton)

void JoystickControllerButton::describe(engine::TypeBuilder<JoystickControllerButton>& t) {
    t.field<&JoystickControllerButton::arrowControllerButton>("arrowControllerButton")
        .op<&JoystickControllerButton::ChangeColor>("ChangeColor");
}

void JoystickControllerButton::ChangeColor() {
    Settings::setArrows(engine().prefs(), false);
    OptionLook::paint(&gameObject(), true);
    // Painting the counterpart here matters because neither button repaints itself when the other
    // is clicked.
    OptionLook::paint(arrowControllerButton.get(), false);
}

} // namespace game
