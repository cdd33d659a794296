#pragma once

#include "engine/physics/Collider2D.h"

#include <vector>

namespace engine {

/// A convex polygon (points in the object's frame, counter-clockwise); larger or concave outlines are
/// split into a fan of triangles.
class PolygonCollider2D final : public Collider2D {
    ENGINE_COMPONENT(PolygonCollider2D)
public:
    std::vector<Vec2> points;
    void buildFixtures(b2Body* body, Vec2 localOffset, float localAngle, Vec3 scale) override;
};

} // namespace engine
