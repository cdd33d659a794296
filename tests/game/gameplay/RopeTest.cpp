#include "game/gameplay/Rope.h"
#include "engine/render/LineRenderer.h"
#include "engine/scene/Engine.h"
#include "support/TestSupport.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

using namespace game;

namespace {

using engine::Vec2;
using engine::Vec3;

/// A bare vehicle with a rope and its line renderer, placed and turned before its first frame.
struct RopeRig {
    // The pointers below refer to objects made through this engine, so the rig has to stay whole
    // for as long as they are used.
    std::unique_ptr<engine::Engine> e;
    engine::GameObject* vehicle = nullptr;
    Rope* rope = nullptr;
    engine::LineRenderer* line = nullptr;
};

RopeRig makeRope(Vec3 position, float heading, int points, float ropeYPosition = 0.0f, float scale = 1.0f) {
    RopeRig r;
    r.e = testsupport::makeEngine({testsupport::gameAssets()});
    r.vehicle = r.e->createObject("Vehicle");
    r.vehicle->setPosition(position);
    r.vehicle->setRotation(heading);
    r.vehicle->setLocalScale({scale, scale, 1.0f});
    r.line = r.vehicle->addComponent<engine::LineRenderer>();
    // Both widths differ from 0.1, so the build test's width check passes only if they are
    // overwritten later.
    r.line->startWidth = 0.5f;
    r.line->endWidth = 0.7f;
    r.rope = r.vehicle->addComponent<Rope>();
    // This is a count of points, not a length: 6 here gives six segments. It has to be set before
    // the first frame, which builds the rope.
    r.rope->segmentLength = points;
    r.rope->ropeYPosition = ropeYPosition;
    return r;
}

void expectNear(Vec2 actual, Vec2 expected, float tolerance, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
}

struct BuildCase {
    float heading;
    float ropeYPosition;
    float scale;
};

class RopeBuild : public ::testing::TestWithParam<BuildCase> {};

TEST_P(RopeBuild, BuildsAColumnDownTheScreenFromThePointBehindTheVehicle) {
    const BuildCase& c = GetParam();
    RopeRig r = makeRope({2.0f, 3.0f, 0.0f}, c.heading, 6, c.ropeYPosition, c.scale);
    r.e->frame(0.001f); // build and draw, no physics step
    // The offset goes through the vehicle's scale, the spacing does not: with ropeYPosition 0.3
    // and scale 2 the rope starts 0.6 behind the vehicle, yet its points stay 0.25 apart.
    Vec2 start = r.vehicle->transformPoint({0.0f, -c.ropeYPosition, 0.0f}).xy();
    ASSERT_EQ(r.rope->segments().size(), 6u);
    ASSERT_EQ(r.line->positionCount(), 6);
    for (int i = 0; i < 6; ++i) {
        const Rope::RopeSegment& s = r.rope->segments()[static_cast<std::size_t>(i)];
        // The column follows world y whatever the heading, so point 5 lies 1.25 straight below the
        // start.
        expectNear(s.posNow, {start.x, start.y - 0.25f * static_cast<float>(i)}, 1e-5f, "built point");
        EXPECT_EQ(s.posOld, s.posNow) << "a new point has no velocity";
        EXPECT_EQ(r.line->getPosition(i), (Vec3{s.posNow.x, s.posNow.y, 0.0f}));
    }
    EXPECT_FLOAT_EQ(r.line->startWidth, 0.1f);
    EXPECT_FLOAT_EQ(r.line->endWidth, 0.1f);
}

INSTANTIATE_TEST_SUITE_P(Frames, RopeBuild,
                         ::testing::Values(BuildCase{0.0f, 0.0f, 1.0f}, BuildCase{90.0f, 0.5f, 1.0f},
                                           BuildCase{45.0f, 0.3f, 2.0f}));

TEST(Rope, FirstStepPinsPointZeroATenthBehindTheVehicleWhateverRopeYPosition) {
    RopeRig r = makeRope({2.0f, 3.0f, 0.0f}, 30.0f, 14, 0.5f);
    r.e->frame(0.02f);
    Vec2 pin = r.vehicle->transformPoint({0.0f, -0.1f, 0.0f}).xy();
    expectNear(r.rope->segments()[0].posNow, pin, 1e-6f, "pinned point");
    // The pin is never integrated: its old position is still where the rope was built.
    expectNear(r.rope->segments()[0].posOld, r.vehicle->transformPoint({0.0f, -0.5f, 0.0f}).xy(), 1e-6f,
               "pin's old position");
}

struct PullCase {
    float heading;
    float expectedShiftX; // of the free end in one step, world units
};

class RopePull : public ::testing::TestWithParam<PullCase> {};

TEST_P(RopePull, PullsAwayFromTheNoseByGravityForceTimesTheStepOnce) {
    // ropeYPosition 0.1 builds the rope from the pin itself, so the first step only shows the pull.
    RopeRig r = makeRope({0.0f, 0.0f, 0.0f}, GetParam().heading, 3, 0.1f);
    // Building takes a frame of its own, so that the next frame's single step accounts for the
    // whole difference between before and after.
    r.e->frame(0.001f);
    Vec2 before = r.rope->segments()[2].posNow;
    r.e->frame(0.02f);
    Vec2 after = r.rope->segments()[2].posNow;
    // 0.05 x 0.02 = 0.001 sideways; squaring the step would give 0.00002, no step 0.05.
    EXPECT_NEAR(after.x - before.x, GetParam().expectedShiftX, 5e-5f);
    // The old position is where the point stood before the step; the gap to posNow carries its
    // velocity.
    EXPECT_EQ(r.rope->segments()[2].posOld, before);
}

INSTANTIATE_TEST_SUITE_P(Headings, RopePull,
                         ::testing::Values(PullCase{0.0f, 0.0f}, PullCase{90.0f, 0.001f},
                                           PullCase{270.0f, -0.001f}));

TEST(Rope, SinglePointRopeIsOnlyThePinAndFollowsTheVehicle) {
    // With a single point there is no link to solve. After the move the pin is a tenth behind the
    // vehicle again: -1 - 0.1 = -1.1.
    RopeRig r = makeRope({0.0f, 0.0f, 0.0f}, 0.0f, 1);
    r.e->frame(0.02f);
    r.vehicle->setPosition({4.0f, -1.0f, 0.0f});
    r.e->frame(0.02f);
    ASSERT_EQ(r.rope->segments().size(), 1u);
    expectNear(r.rope->segments()[0].posNow, {4.0f, -1.1f}, 1e-6f, "pin");
    ASSERT_EQ(r.line->positionCount(), 1);
    EXPECT_EQ(r.line->getPosition(0),
              (Vec3{r.rope->segments()[0].posNow.x, r.rope->segments()[0].posNow.y, 0.0f}));
}

TEST(Rope, TwoPointRopeLetsTheFreePointTakeTheWholeCorrection) {
    RopeRig r = makeRope({0.0f, 0.0f, 0.0f}, 0.0f, 2);
    r.e->frame(0.02f);
    // Built at 0 and -0.25; the pin moves to -0.1, and point 1 alone restores the link.
    expectNear(r.rope->segments()[0].posNow, {0.0f, -0.1f}, 1e-6f, "pin");
    // The moved pin leaves a gap of about 0.15 where the link wants 0.25. The pin cannot give way,
    // so point 1 covers the missing 0.1 and ends at -0.35.
    expectNear(r.rope->segments()[1].posNow, {0.0f, -0.35f}, 1e-5f, "free point");
}

// The relaxation is done in an order that lets the processor overlap its pairs; it must give what the
// rule as written gives, pass after pass from the pin to the end, to the last bit, for ropes of any
// length while the vehicle drives and turns.
TEST(Rope, RelaxesToTheSameBitsAsPassAfterPassFromThePin) {
    for (int points : {2, 3, 4, 14, 25}) {
        SCOPED_TRACE(points);
        RopeRig r = makeRope({0.0f, 0.0f, 0.0f}, 0.0f, points);
        r.e->frame(0.02f);
        for (int step = 0; step < 60; ++step) {
            r.vehicle->setPosition(
                {0.3f * static_cast<float>(step % 11), 0.2f * static_cast<float>(step), 0.0f});
            r.vehicle->setRotation(static_cast<float>(37 * step % 360));
            // The rule as written, on a copy of the rope as it stands before the step.
            std::vector<Rope::RopeSegment> want = r.rope->segments();
            const float rad = r.vehicle->rotation() / 57.29578f;
            const Vec2 pull{r.rope->gravityForce * std::sin(rad), -r.rope->gravityForce * std::cos(rad)};
            for (std::size_t i = 1; i < want.size(); ++i) {
                Vec2 velocity = want[i].posNow - want[i].posOld;
                want[i].posOld = want[i].posNow;
                want[i].posNow = (want[i].posNow + velocity) + pull * 0.02f;
            }
            const Vec2 pin = r.vehicle->transformPoint({0.0f, -0.1f, 0.0f}).xy();
            const float length = 0.25f;
            for (int pass = 0; pass < 50; ++pass) {
                want[0].posNow = pin;
                for (std::size_t i = 0; i + 1 < want.size(); ++i) {
                    Vec2& a = want[i].posNow;
                    Vec2& b = want[i + 1].posNow;
                    float dist = (a - b).length();
                    float error = std::fabs(dist - length);
                    Vec2 direction;
                    if (dist > length)
                        direction = (a - b).normalized();
                    else if (dist < length)
                        direction = (b - a).normalized();
                    Vec2 change = direction * error;
                    if (i != 0) {
                        a -= change * 0.5f;
                        b += change * 0.5f;
                    } else {
                        b += change;
                    }
                }
            }
            r.e->frame(0.02f);
            const auto& got = r.rope->segments();
            ASSERT_EQ(got.size(), want.size());
            for (std::size_t i = 0; i < want.size(); ++i) {
                ASSERT_EQ(got[i].posNow, want[i].posNow) << "point " << i << " after step " << step;
                ASSERT_EQ(got[i].posOld, want[i].posOld) << "point " << i << " after step " << step;
            }
        }
    }
}

} // namespace
