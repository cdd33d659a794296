#pragma once

#include "engine/physics/Collider2D.h"

namespace engine {

/// A circle; its world radius is `radius` times the larger of the object's x and y scale.
class CircleCollider2D final : public Collider2D {
    ENGINE_COMPONENT(CircleCollider2D)
public:
    float radius = 0.5f;
    /// The largest radius scene data may give (world units before scale): the shipped shapes are at
    /// most 0.3 across a view 24 high, and a radius of 3e38 overflowed the physics.
    static constexpr float kMaxRadius = 1000.0f;
    void buildFixtures(b2Body* body, Vec2 localOffset, float localAngle, Vec3 scale) override;
};

} // namespace engine
