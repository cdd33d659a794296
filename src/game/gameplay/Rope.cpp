#include "game/gameplay/Rope.h"

#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"

#include <algorithm>
#include <cmath>

namespace game {

namespace {
// Correcting one link disturbs the one before it, so a single pass leaves errors that repeated
// passes shrink.
constexpr int kConstraintPasses = 50;
/// The pin sits this far behind the vehicle's origin whatever ropeYPosition says (world units).
constexpr float kPinOffset = 0.1f;
constexpr float kDegreesPerRadian = 57.29578f;
} // namespace

ENGINE_REGISTER_COMPONENT(Rope)

void Rope::describe(engine::TypeBuilder<Rope>& t) {
    t.field<&Rope::lineRenderer>("lineRenderer")
        .runtime()
        .field<&Rope::ropeSegments>("ropeSegments")
        .runtime()
        .field<&Rope::ropeSegLen>("ropeSegLen")
        .runtime()
        .field<&Rope::segmentLength>("segmentLength")
        .within(0, kMaxSegments)
        .field<&Rope::lineWidth>("lineWidth")
        .runtime()
        .field<&Rope::gravityForce>("gravityForce")
        .field<&Rope::ropeYPosition>("ropeYPosition");
}

void Rope::OnStart() {
    lineRenderer = gameObject().getComponent<engine::LineRenderer>();
    engine::Vec2 start = gameObject().transformPoint({0.0f, -ropeYPosition, 0.0f}).xy();
    // A straight column down the screen, whatever the vehicle's heading: the first steps swing it round.
    float y = start.y;
    // The list is also a described field and may already hold points, which would push the new
    // ones away from index 0.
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
    Relax(gameObject().transformPoint({0.0f, -kPinOffset, 0.0f}).xy());
}

void Rope::Relax(engine::Vec2 pin) {
    std::size_t n = std::min(ropeSegments.size(), static_cast<std::size_t>(std::max(segmentLength, 0)));
    if (n == 0) return;
    // Only the pin writes the first point (its pair moves the second alone), so once serves every pass.
    ropeSegments[0].posNow = pin;
    if (n < 2) return;
    // The rule is pass after pass, each from the pin to the end. Pair i of a pass shares points only
    // with pairs i - 1 to i + 1 of the same pass and the passes either side, so pair i of pass p is done
    // at turn i + 2p: any two pairs that share a point keep their order, and the pairs of one turn share
    // none. The numbers come out the same to the last bit, and the processor works on the pairs of a
    // turn together instead of waiting on each square root and division in turn.
    const long pairs = static_cast<long>(n) - 1;
    const long passes = kConstraintPasses;
    for (long turn = 0; turn <= (pairs - 1) + 2 * (passes - 1); ++turn) {
        const long first = turn > pairs - 1 ? (turn - (pairs - 1) + 1) / 2 : 0;
        const long last = std::min(passes - 1, turn / 2);
        for (long pass = first; pass <= last; ++pass)
            RelaxPair(static_cast<std::size_t>(turn - 2 * pass));
    }
}

void Rope::RelaxPair(std::size_t i) {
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

} // namespace game
