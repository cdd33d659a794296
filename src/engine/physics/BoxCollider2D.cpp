/*
 * Gives a collider one Box2D polygon fixture, sized and placed by the object's world scale each
 * time the physics rebuilds it.
 */
#include "engine/physics/BoxCollider2D.h"

#include <algorithm>
#include <box2d/box2d.h>
#include <cmath>

namespace engine {

ENGINE_REGISTER_COMPONENT(BoxCollider2D)

void BoxCollider2D::describe(TypeBuilder<BoxCollider2D>& t) {
    Collider2D::describeBase(t);
    t.field<&BoxCollider2D::size>("size");
}

void BoxCollider2D::buildFixtures(b2Body* body, Vec2 localOffset, float, Vec3 scale) {
    b2PolygonShape shape;
    // SetAsBox takes half extents; fabs keeps a mirrored scale positive, so size 2 at scale -3
    // gives 3.
    float hx = std::max(0.001f, std::fabs(size.x * scale.x) * 0.5f);
    float hy = std::max(0.001f, std::fabs(size.y * scale.y) * 0.5f);
    shape.SetAsBox(hx, hy, b2Vec2(localOffset.x * scale.x, localOffset.y * scale.y), 0.0f);
    addFixture(body, shape);
}

} // namespace engine
