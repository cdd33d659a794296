#include "engine/physics/PolygonCollider2D.h"

#include "engine/core/Log.h"

#include <box2d/box2d.h>
#include <cmath>
#include <string>

namespace engine {

ENGINE_REGISTER_COMPONENT(PolygonCollider2D)

namespace {
/// Beyond this the squares Box2D takes of a coordinate overflow a float.
constexpr float kMaxCoordinate = 1e15f;
} // namespace

void PolygonCollider2D::describe(TypeBuilder<PolygonCollider2D>& t) {
    Collider2D::describeBase(t);
    t.field<&PolygonCollider2D::points>("points");
}

void PolygonCollider2D::buildFixtures(b2Body* body, Vec2 localOffset, float, Vec3 scale) {
    std::vector<b2Vec2> pts;
    for (Vec2 p : points)
        pts.emplace_back((p.x + localOffset.x) * scale.x, (p.y + localOffset.y) * scale.y);
    if (pts.size() < 3) return;
    auto add = [&](const b2Vec2* v, int n) {
        // Box2D stops the program on an outline it cannot make a polygon of, once it has merged points
        // closer than half its slop: skip what would leave slivers or fewer than three points before it
        // sees them, and take areas in double, where a float product of far-off points overflows.
        constexpr float weld = 0.25f * b2_linearSlop * b2_linearSlop;
        b2Vec2 kept[b2_maxPolygonVertices];
        int count = 0;
        for (int i = 0; i < n; ++i) {
            if (!(std::fabs(v[i].x) <= kMaxCoordinate && std::fabs(v[i].y) <= kMaxCoordinate)) {
                warnLeftOut("it reaches further than 1e15 from its object");
                return;
            }
            bool unique = true;
            for (int j = 0; j < count && unique; ++j)
                unique = b2DistanceSquared(v[i], kept[j]) >= weld;
            if (unique) kept[count++] = v[i];
        }
        if (count < 3) return;
        double area = 0.0;
        for (int i = 0; i < count; ++i)
            area += double(kept[i].x) * kept[(i + 1) % count].y - double(kept[(i + 1) % count].x) * kept[i].y;
        if (std::fabs(area) < 1e-4) return;
        b2PolygonShape shape;
        shape.Set(kept, count);
        addFixture(body, shape);
    };
    if (pts.size() <= static_cast<std::size_t>(b2_maxPolygonVertices)) {
        add(pts.data(), static_cast<int>(pts.size()));
        return;
    }
    for (std::size_t i = 1; i + 1 < pts.size(); ++i) {
        b2Vec2 tri[3] = {pts[0], pts[i], pts[i + 1]};
        add(tri, 3);
    }
}

} // namespace engine
