#pragma once

#include "engine/core/Color.h"
#include "engine/scene/Component.h"
#include "engine/scene/SpriteRef.h"

namespace game {

/// The arena backdrop: the theme's sprite on its own sprite renderer and the theme's background
/// colour on the main camera, set once when the level starts.
class CircleBackground final : public engine::Component {
    ENGINE_COMPONENT(CircleBackground)
public:
    /// Backdrop sprite, light theme.
    engine::SpriteRef circleBackgroundLight;
    /// Backdrop sprite, dark theme.
    engine::SpriteRef circleBackgroundDark;
    /// Camera background, light theme.
    engine::Color lightColor{0.098f, 0.7803f, 0.0588f, 1.0f};
    /// Camera background, dark theme.
    engine::Color darkColor{0.0549f, 0.4392f, 0.0313f, 1.0f};

    void OnStart() override;
};

} // namespace game
