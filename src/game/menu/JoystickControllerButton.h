#pragma once

#include "engine/core/Ref.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

namespace game {

/// The "joystick" choice of the driving control in the settings; it takes effect in the next level.
class JoystickControllerButton final : public engine::Component {
    ENGINE_COMPONENT(JoystickControllerButton)
public:
    /// The other choice's button, which shows as not chosen.
    engine::Ref<engine::GameObject> arrowControllerButton;

    /// Stores "joystick" under "SelectedController", shows this button chosen and the other not. No sound.
    void ChangeColor();
};

} // namespace game
