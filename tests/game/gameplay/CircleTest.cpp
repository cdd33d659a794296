/*
 * Gives a vehicle a hand-made line and checks that one frame places the ball at its end, turned
 * along the last link. Circle is handed no reference to the vehicle: it finds the object tagged
 * "Player" and reads the points from its LineRenderer.
 */
#include "game/gameplay/Circle.h"
#include "engine/render/LineRenderer.h"
#include "engine/scene/Engine.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using namespace game;

namespace {

using engine::Vec3;

// The line needs at least two points, because the rotation comes from the last one and the one
// before it.
struct HangCase {
    std::vector<Vec3> line;
    Vec3 position;
    float rotation;
};

class CircleHang : public ::testing::TestWithParam<HangCase> {};

TEST_P(CircleHang, SitsOnTheLastDrawnPointAndHangsAlongTheLastLink) {
    auto e = testsupport::makeEngine({testsupport::gameAssets()});
    engine::GameObject* vehicle = e->createObject("Vehicle");
    vehicle->setTag("Player");
    auto* line = vehicle->addComponent<engine::LineRenderer>();
    line->setPositionCount(static_cast<int>(GetParam().line.size()));
    line->setPositions(GetParam().line);
    engine::GameObject* ball = e->createObject("Ball");
    // A starting angle that no case expects, so the ball's rotation must really be written, even
    // where the result is 0.
    ball->setRotation(33.0f);
    auto* circle = ball->addComponent<Circle>();

    e->frame(0.02f);

    EXPECT_EQ(circle->player.get(), vehicle);
    EXPECT_EQ(ball->position(), GetParam().position);
    EXPECT_NEAR(ball->rotation(), GetParam().rotation, 1e-3f);
    EXPECT_EQ(circle->lastPoint, GetParam().line.back());
    EXPECT_EQ(circle->oneBeforeLastPoint, GetParam().line[GetParam().line.size() - 2]);
}

// Zero degrees is a link pointing straight down, and angles grow counterclockwise. In the last
// case the link runs from (2, 3) to (3, 4), direction (1, 1), which is 135 degrees from down; the
// first point (9, 9) must not matter.
INSTANTIATE_TEST_SUITE_P(Links, CircleHang,
                         ::testing::Values(HangCase{{{0, 0, 0}, {0, -1, 0}}, {0, -1, 0}, 0.0f},
                                           HangCase{{{0, 0, 0}, {1, 0, 0}}, {1, 0, 0}, 90.0f},
                                           HangCase{{{0, 0, 0}, {0, 1, 0}}, {0, 1, 0}, 180.0f},
                                           HangCase{{{0, 0, 0}, {-1, 0, 0}}, {-1, 0, 0}, 270.0f},
                                           HangCase{{{9, 9, 0}, {2, 3, 0}, {3, 4, 0}}, {3, 4, 0}, 135.0f}));

} // namespace
