#include "engine/physics/EdgeCollider2D.h"

#include <box2d/box2d.h>

namespace engine {

ENGINE_REGISTER_COMPONENT(EdgeCollider2D)

void EdgeCollider2D::describe(TypeBuilder<EdgeCollider2D>& t) {
    Collider2D::describeBase(t);
    t.field<&EdgeCollider2D::points_>("points");
}

void EdgeCollider2D::buildFixtures(b2Body* body, Vec2 localOffset, float, Vec3 scale) {
    // Separate two-sided edges rather than one chain: a chain refuses points closer than Box2D's slop,
    // while a closed outline repeats its first point at the end.
    for (std::size_t i = 0; i + 1 < points_.size(); ++i) {
        b2Vec2 a((points_[i].x + localOffset.x) * scale.x, (points_[i].y + localOffset.y) * scale.y);
        b2Vec2 b((points_[i + 1].x + localOffset.x) * scale.x, (points_[i + 1].y + localOffset.y) * scale.y);
        if (b2DistanceSquared(a, b) < 1e-6f) continue;
        b2EdgeShape shape;
        shape.SetTwoSided(a, b);
        b2FixtureDef def;
        def.shape = &shape;
        fixtures.push_back(body->CreateFixture(&def));
    }
}

} // namespace engine
