#pragma once

#include "engine/core/Color.h"
#include "engine/scene/Component.h"

namespace game {

/// The time-up panel of a challenge level (tagged "TimeClosingAnim"): theme colours at its first
/// showing, and the way back to the main menu.
class TimeClosingAnimation final : public engine::Component {
    ENGINE_COMPONENT(TimeClosingAnimation)
public:
    /// Panel image, light theme.
    engine::Color lightGreenAnimationColor{0.1568f, 0.7725f, 0.0901f, 1.0f};
    /// Panel image, dark theme.
    engine::Color darkGreenAnimationColor{0.098f, 0.4352f, 0.0549f, 1.0f};
    /// Panel texts, dark theme: as light as the menu's, since a 0.7547 grey read at 3.5:1 on the dark
    /// green.
    engine::Color lightGreyTextColor{0.9547f, 0.9547f, 0.9547f, 1.0f};
    /// Panel texts, light theme.
    engine::Color darkGreyTextColor{0.196f, 0.196f, 0.196f, 1.0f};

    /// Loads the main menu (build index 0).
    void EndGame();

    void OnStart() override;
};

} // namespace game
