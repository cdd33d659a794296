#pragma once

#include "engine/scene/Component.h"

namespace game {

/// Adds a closed ring of edges to the object's edge collider: the arena's boundary, held from inside.
class InitInverted2DEdges final : public engine::Component {
    ENGINE_COMPONENT(InitInverted2DEdges)
public:
    /// Straight edges approximating the circle; scene data may give 0 to 4096.
    int NumEdges = 0;
    /// Radius of the circle (world units, object frame).
    float Radius = 0.0f;

    void OnStart() override;
};

} // namespace game
