/*
 * Steps a scene with one arena object for a single frame and checks which points
 * InitInverted2DEdges adds to the EdgeCollider2D beside it. The parameterised cases put points in
 * the collider before setting the count and radius, so they also show that old points stay in
 * front. The separate negative-count test expects the old point kept and a log entry naming the
 * field.
 */
#include "game/gameplay/InitInverted2DEdges.h"
#include "engine/core/Log.h"
#include "engine/physics/EdgeCollider2D.h"
#include "engine/scene/Engine.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using namespace game;

namespace {

using engine::Vec2;

struct EdgeCase {
    int numEdges;
    float radius;
    std::vector<Vec2> existing;
    std::vector<Vec2> expected;
};

class InitInverted2DEdgesRing : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(InitInverted2DEdgesRing, AppendsAClosedCounterClockwiseRingCentredAtHalfTen) {
    const EdgeCase& c = GetParam();
    auto e = testsupport::makeEngine({testsupport::gameAssets()});
    engine::GameObject* arena = e->createObject("Arena");
    auto* edge = arena->addComponent<engine::EdgeCollider2D>();
    edge->setPoints(c.existing);
    auto* ring = arena->addComponent<InitInverted2DEdges>();
    ring->NumEdges = c.numEdges;
    ring->Radius = c.radius;

    testsupport::runFrames(*e, 1);

    const std::vector<Vec2>& points = edge->points();
    // Stops on a size mismatch, because the loop indexes both lists by the length of one.
    ASSERT_EQ(points.size(), c.expected.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        EXPECT_NEAR(points[i].x, c.expected[i].x, 1e-5f) << "point " << i;
        EXPECT_NEAR(points[i].y, c.expected[i].y, 1e-5f) << "point " << i;
    }
}

// Four edges of radius 2 advance by 90 degrees from (0.5 + 2, 10), and a fifth point repeats the
// first to close the ring. Zero edges still append one closing point, at (0, 0).
INSTANTIATE_TEST_SUITE_P(
    Rings, InitInverted2DEdgesRing,
    ::testing::Values(
        EdgeCase{4, 2.0f, {}, {{2.5f, 10}, {0.5f, 12}, {-1.5f, 10}, {0.5f, 8}, {2.5f, 10}}},
        EdgeCase{0, 2.0f, {{7, 7}}, {{7, 7}, {0, 0}}},
        EdgeCase{2, 1.0f, {{-3, 1}, {4, 5}}, {{-3, 1}, {4, 5}, {1.5f, 10}, {-0.5f, 10}, {1.5f, 10}}}));

TEST(InitInverted2DEdges, NegativeEdgeCountIsRefusedWithAWarningAndLeavesThePoints) {
    auto e = testsupport::makeEngine({testsupport::gameAssets()});
    engine::GameObject* arena = e->createObject("Arena");
    auto* edge = arena->addComponent<engine::EdgeCollider2D>();
    edge->setPoints({{1, 1}});
    arena->addComponent<InitInverted2DEdges>()->NumEdges = -3;
    engine::LogCapture log;
    testsupport::runFrames(*e, 1);
    EXPECT_EQ(edge->points().size(), 1u);
    EXPECT_TRUE(log.contains("NumEdges"));
}

} // namespace
