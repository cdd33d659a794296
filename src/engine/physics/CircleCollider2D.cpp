/*
 * Gives a collider one Box2D circle fixture, which stays round under uneven scale.
 */
#include "engine/physics/CircleCollider2D.h"

#include <algorithm>
#include <box2d/box2d.h>
#include <cmath>

namespace engine {

ENGINE_REGISTER_COMPONENT(CircleCollider2D)

void CircleCollider2D::describe(TypeBuilder<CircleCollider2D>& t) {
    Collider2D::describeBase(t);
    t.field<&CircleCollider2D::radius>("radius").within(0, kMaxRadius);
}

void CircleCollider2D::buildFixtures(b2Body* body, Vec2 localOffset, float, Vec3 scale) {
    b2CircleShape shape;
    shape.m_p.Set(localOffset.x * scale.x, localOffset.y * scale.y);
    // Mirrored scales count by magnitude: radius 0.5 at scale (2, -3) gives 1.5, and zero scale
    // still leaves 0.001.
    shape.m_radius = std::max(0.001f, radius * std::max(std::fabs(scale.x), std::fabs(scale.y)));
    addFixture(body, shape);
}

} // namespace engine
