#pragma once

#include "engine/core/Color.h"
#include "engine/scene/Component.h"

namespace game {

/// The cover that closes the main menu when a mode starts: painted in the theme's green when first
/// shown; the end of its animation loads the level of the stored mode.
class MainMenuClosingAnimation final : public engine::Component {
    ENGINE_COMPONENT(MainMenuClosingAnimation)
public:
    /// Cover image, light theme.
    engine::Color lightGreenAnimationColor{0.1568f, 0.7725f, 0.0901f, 1.0f};
    /// Cover image, dark theme.
    engine::Color darkGreenAnimationColor{0.098f, 0.4352f, 0.0549f, 1.0f};

    /// Loads the challenge level stored under "level" (build index level + 1) when "isChallange" is 1,
    /// else the endless arena "Level Main". A level with no scene is a warning, and the menu stays.
    void StartGame();

    void OnStart() override;
};

} // namespace game
