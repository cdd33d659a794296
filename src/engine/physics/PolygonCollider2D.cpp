/*
 * Turns a list of outline points into Box2D fixtures on a given body: the points are offset and
 * scaled, then become one polygon or a fan of triangles.
 */
#include "engine/physics/PolygonCollider2D.h"

#include "engine/core/Log.h"

#include <box2d/box2d.h>
#include <cmath>

namespace engine {

ENGINE_REGISTER_COMPONENT(PolygonCollider2D)

void PolygonCollider2D::describe(TypeBuilder<PolygonCollider2D>& t) {
    Collider2D::describeBase(t);
    t.field<&PolygonCollider2D::points>("points");
}

void PolygonCollider2D::buildFixtures(b2Body* body, Vec2 localOffset, float, Vec3 scale) {
    std::vector<b2Vec2> pts;
    // The offset is added before scaling, so it scales too: x 1 with offset 0.5 and scale 2 gives
    // 3.
    for (Vec2 p : points)
        pts.emplace_back((p.x + localOffset.x) * scale.x, (p.y + localOffset.y) * scale.y);
    if (pts.size() < 3) return;
    auto add = [&](const b2Vec2* v, int n) {
        // Box2D turns a degenerate outline into a unit box; skip slivers before it sees them.
        float area = 0.0f;
        // The sum is twice the signed area, so a unit square gives 2; fabs below accepts either
        // winding.
        for (int i = 0; i < n; ++i)
            area += v[i].x * v[(i + 1) % n].y - v[(i + 1) % n].x * v[i].y;
        if (std::fabs(area) < 1e-4f) return;
        b2PolygonShape shape;
        shape.Set(v, n);
        b2FixtureDef def;
        def.shape = &shape;
        def.density = 1.0f;
        fixtures.push_back(body->CreateFixture(&def));
    };
    if (pts.size() <= static_cast<std::size_t>(b2_maxPolygonVertices)) {
        add(pts.data(), static_cast<int>(pts.size()));
        return;
    }
    // Ten points give eight triangles, all sharing pts[0].
    for (std::size_t i = 1; i + 1 < pts.size(); ++i) {
        b2Vec2 tri[3] = {pts[0], pts[i], pts[i + 1]};
        add(tri, 3);
    }
}

} // namespace engine
