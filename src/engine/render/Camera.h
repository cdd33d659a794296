#pragma once

#include "engine/core/Color.h"
#include "engine/core/Vec3.h"
#include "engine/scene/Component.h"

namespace engine {

/// An orthographic camera looking down at the world from its object's position. The scene draws
/// through the first active, enabled camera.
class Camera final : public Component {
    ENGINE_COMPONENT(Camera)
public:
    /// Half the view height in world units.
    float orthographicSize = 5.0f;
    /// What the screen shows where nothing is drawn.
    Color backgroundColor{0.1f, 0.1f, 0.1f, 1.0f};

    /// A screen point (pixels, origin top-left, y down; z kept) in world units.
    Vec3 screenToWorld(Vec3 pixel) const;
    /// A world point in screen pixels.
    Vec2 worldToScreen(Vec3 world) const;
    /// The camera that draws the scene, or null.
    static Camera* main(const Engine& engine);
};

} // namespace engine
