/*
 * Makes arrows the stored driving control on a click, then paints this button as chosen and its
 * joystick counterpart as not chosen.
 */
#include "game/menu/ArrowControllerButton.h"

#include "engine/scene/Engine.h"
#include "game/menu/OptionLook.h"
#include "game/state/Settings.h"

namespace game {

ENGINE_REGISTER_COMPONENT(ArrowControllerButton)

void ArrowControllerButton::describe(engine::TypeBuilder<ArrowControllerButton>& t) {
    t.field<&ArrowControllerButton::joystickControllerButton>("joystickControllerButton")
        .op<&ArrowControllerButton::ChangeColor>("ChangeColor");
}

void ArrowControllerButton::ChangeColor() {
    Settings::setArrows(engine().prefs(), true);
    OptionLook::paint(&gameObject(), true);
    // paint returns early on null, so without a counterpart the choice is still stored.
    OptionLook::paint(joystickControllerButton.get(), false);
}

} // namespace game
