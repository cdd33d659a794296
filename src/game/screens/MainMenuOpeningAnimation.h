#pragma once

#include "engine/core/Color.h"
#include "engine/scene/Component.h"

namespace game {

/// The cover that opens the main menu: painted in the theme's green, removed by its animation's end.
class MainMenuOpeningAnimation final : public engine::Component {
    ENGINE_COMPONENT(MainMenuOpeningAnimation)
public:
    /// Cover image, light theme.
    engine::Color lightGreenAnimationColor{0.1568f, 0.7725f, 0.0901f, 1.0f};
    /// Cover image, dark theme.
    engine::Color darkGreenAnimationColor{0.098f, 0.4352f, 0.0549f, 1.0f};

    /// Deactivates the cover's own object (bound to the end of its animation).
    void Disable();

    void OnStart() override;
};

} // namespace game
