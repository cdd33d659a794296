/*
 * Checks that a follower's offset is scaled and turned with the object tagged "Circle" before
 * being added to its position.
 */
#include "game/gameplay/FollowCircle.h"
#include "engine/scene/Engine.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace game;

namespace {

TEST(FollowCircle, KeepsTheOffsetInTheBallsTurningScaledFrame) {
    auto e = testsupport::makeEngine({testsupport::gameAssets()});
    engine::GameObject* ball = e->createObject("Ball");
    ball->setTag("Circle");
    ball->setPosition({3.0f, 4.0f, 0.0f});
    ball->setLocalScale({2.0f, 2.0f, 1.0f});
    engine::GameObject* follower = e->createObject("Glow");
    follower->addComponent<FollowCircle>()->position = {1.0f, 0.0f, 0.0f};

    testsupport::runFrames(*e, 1);
    // The offset (1, 0) doubled by the ball's scale is (2, 0), and 3 + 2 = 5.
    EXPECT_NEAR(follower->position().x, 5.0f, 1e-5f);
    EXPECT_NEAR(follower->position().y, 4.0f, 1e-5f);

    ball->setRotation(90.0f);
    testsupport::runFrames(*e, 1);
    // A quarter turn makes the scaled offset (0, 2), so the follower sits at (3, 4 + 2).
    EXPECT_NEAR(follower->position().x, 3.0f, 1e-5f);
    EXPECT_NEAR(follower->position().y, 6.0f, 1e-5f);
}

} // namespace
