#include "game/gameplay/Rope.h"

#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"

#include <algorithm>
#include <cmath>

namespace game {

namespace {
constexpr int kConstraintPasses = 50;
/// The pin sits this far behind the vehicle's origin whatever ropeYPosition says (world units).
constexpr float kPinOffset = 0.1f;
constexpr float kDegreesPerRadian = 57.29578f;
} // namespace

ENGINE_REGISTER_COMPONENT(Rope)

void Rope::describe(engine::TypeBuilder<Rope>& t) {
    t.field<&Rope::lineRenderer>("lineRenderer")
        .field<&Rope::ropeSegments>("ropeSegments")
        .field<&Rope::ropeSegLen>("ropeSegLen")
        .field<&Rope::segmentLength>("segmentLength")
        .field<&Rope::lineWidth>("lineWidth")
        .field<&Rope::gravityForce>("gravityForce")
        .field<&Rope::ropeYPosition>("ropeYPosition");
}

void Rope::OnStart() {
    lineRenderer = gameObject().getComponent<engine::LineRenderer>();
    engine::Vec2 start = gameObject().transformPoint({0.0f, -ropeYPosition, 0.0f}).xy();
    // A straight column down the screen, whatever the vehicle's heading: the first steps swing it round.
    float y = start.y;
    ropeSegments.clear();
    for (int i = 0; i < segmentLength; ++i) {
        ropeSegments.emplace_back(engine::Vec2{start.x, y});
        y -= ropeSegLen;
    }
}

void Rope::OnFrame() {
    if (!lineRenderer) return;
    lineRenderer->startWidth = lineWidth;
    lineRenderer->endWidth = lineWidth;
    std::size_t n = std::min(ropeSegments.size(), static_cast<std::size_t>(std::max(segmentLength, 0)));
    // Written in place: the line keeps its storage from frame to frame.
    lineRenderer->setPositionCount(static_cast<int>(n));
    for (std::size_t i = 0; i < n; ++i)
        lineRenderer->setPosition(static_cast<int>(i),
                                  {ropeSegments[i].posNow.x, ropeSegments[i].posNow.y, 0.0f});
}

void Rope::OnPhysicsStep() {
    float r = gameObject().rotation() / kDegreesPerRadian;
    engine::Vec2 pull{gravityForce * std::sin(r), -gravityForce * std::cos(r)};
    float dt = engine().time().deltaTime();
    std::size_t n = std::min(ropeSegments.size(), static_cast<std::size_t>(std::max(segmentLength, 0)));
    for (std::size_t i = 1; i < n; ++i) {
        RopeSegment& s = ropeSegments[i];
        engine::Vec2 velocity = s.posNow - s.posOld;
        s.posOld = s.posNow;
        // The pull is scaled by the step once, not squared: it is tuned as a per-step nudge.
        s.posNow = (s.posNow + velocity) + pull * dt;
    }
    // The vehicle does not move between the passes, so its pin is worked out once.
    const engine::Vec2 pin = gameObject().transformPoint({0.0f, -kPinOffset, 0.0f}).xy();
    for (int pass = 0; pass < kConstraintPasses; ++pass)
        ApplyConstraint(pin);
}

void Rope::ApplyConstraint(engine::Vec2 pin) {
    std::size_t n = std::min(ropeSegments.size(), static_cast<std::size_t>(std::max(segmentLength, 0)));
    if (n == 0) return;
    ropeSegments[0].posNow = pin;
    for (std::size_t i = 0; i + 1 < n; ++i) {
        RopeSegment& a = ropeSegments[i];
        RopeSegment& b = ropeSegments[i + 1];
        const engine::Vec2 apart = a.posNow - b.posNow;
        float dist = apart.length();
        float error = std::fabs(dist - ropeSegLen);
        // As normalized() would: b - a is exactly -(a - b), so its length is `dist` too.
        engine::Vec2 direction;
        if (dist > 1e-5f) {
            if (dist > ropeSegLen)
                direction = {apart.x / dist, apart.y / dist};
            else if (dist < ropeSegLen)
                direction = {-apart.x / dist, -apart.y / dist};
        }
        engine::Vec2 change = direction * error;
        if (i != 0) {
            a.posNow -= change * 0.5f;
            b.posNow += change * 0.5f;
        } else {
            // The pinned point does not give: its neighbour takes the whole correction.
            b.posNow += change;
        }
    }
}

} // namespace game
