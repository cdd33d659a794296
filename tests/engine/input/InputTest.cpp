/*
 * Calls the input state directly, with no SDL events, and checks what its pointer and steering
 * queries answer. beginFrame ends the presses and lifts of the frame before, while fingers still
 * down and their claims carry over, so the tests open a new frame before an event whose press or
 * lift they want to see alone. The pointer follows the first finger down, whereas steeringPosition
 * follows the latest unclaimed one, so the same touches can give two different answers.
 */
#include "engine/input/Input.h"

#include <gtest/gtest.h>

using engine::Input;
using engine::Vec2;

TEST(Input, FirstTouchIsThePrimaryPointerAndOtherFingersAreIgnored) {
    Input in;
    in.beginFrame();
    in.touchDown(7, {10, 20});
    EXPECT_TRUE(in.pointerDown());
    EXPECT_TRUE(in.touchActive());
    in.beginFrame();
    in.touchDown(8, {300, 300});
    in.touchMove(8, {310, 310});
    EXPECT_FALSE(in.pointerDown()) << "a second finger does not press again";
    EXPECT_EQ(in.pointerPosition(), (Vec2{10, 20})) << "nor move the pointer";
    in.touchMove(7, {15, 25});
    EXPECT_EQ(in.pointerPosition(), (Vec2{15, 25}));
    in.touchUp(8);
    EXPECT_TRUE(in.pointerHeld()) << "lifting the other finger changes nothing";
    in.beginFrame();
    in.touchUp(7);
    EXPECT_TRUE(in.pointerUp());
    EXPECT_FALSE(in.pointerHeld());
    EXPECT_FALSE(in.touchActive());
    in.beginFrame();
    // Finger 8 was ignored while 7 was the primary. Its id is not barred by that: with no finger
    // left on the glass, it presses like any other.
    in.touchDown(8, {1, 2});
    EXPECT_TRUE(in.pointerDown()) << "the next finger on the glass is the new primary";
}

TEST(Input, TouchWhileTheMouseButtonIsHeldIsIgnored) {
    Input in;
    in.pressPointer({5, 5});
    in.touchDown(1, {50, 50});
    EXPECT_FALSE(in.touchActive());
    EXPECT_EQ(in.pointerPosition(), (Vec2{5, 5}));
}

TEST(Input, GamepadStickHasADeadZoneAndStillReachesOne) {
    struct Case {
        float x, y;
        Vec2 want;
    };
    const Case cases[] = {
        {0.1f, 0.1f, {0, 0}},              // inside the 0.2 dead zone
        {1.0f, 0.0f, {1, 0}},              // full right
        {0.0f, -1.0f, {0, 1}},             // pad y points down: up is positive
        {0.6f, 0.0f, {0.5f, 0}},           // (0.6 - 0.2) / 0.8
        {1.0f, 1.0f, {0.7071f, -0.7071f}}, // past the rim: length 1
    };
    for (const Case& c : cases) {
        Input in;
        // The dead zone is passed in so that the expected numbers do not hang on the default.
        in.setGamepadAxes(c.x, c.y, 0.2f);
        Vec2 v = in.keyboardStick();
        EXPECT_NEAR(v.x, c.want.x, 1e-3f) << c.x << ", " << c.y;
        EXPECT_NEAR(v.y, c.want.y, 1e-3f) << c.x << ", " << c.y;
    }
    Input in;
    in.setGamepadAxes(1.0f, 0.0f);
    in.setKey("Left", true);
    EXPECT_EQ(in.keyboardStick(), (Vec2{-1, 0})) << "keys win over the gamepad";
}

// The arrows scheme steers from the latest finger still down that no control took; the mouse steers
// while its button is held off the controls. A lift that the frame's input is taken from is a lift.
TEST(Input, TheLatestFingerDownOnNoControlSteersAndASwallowedLiftStillLifts) {
    Input in;
    in.beginFrame();
    EXPECT_FALSE(in.steeringPosition());
    in.touchDown(1, {10, 500});
    in.beginFrame();
    in.touchDown(2, {500, 500});
    EXPECT_EQ(in.steeringPosition(), (Vec2{500, 500})) << "the later thumb";
    // The claim outlasts the frame: finger 2 stays down to the end of this part but never steers
    // again.
    in.claimFinger(2);
    EXPECT_EQ(in.steeringPosition(), (Vec2{10, 500})) << "a finger on a button steers nothing";
    in.beginFrame();
    in.touchUp(1);
    EXPECT_FALSE(in.steeringPosition());
    in.beginFrame();
    in.touchDown(3, {400, 100});
    in.beginFrame();
    in.touchUp(3);
    // Swallowing comes after the lift, in the same frame. If it discarded the lift too, finger 3
    // would stay in the list as a finger that never leaves.
    in.swallowFrame();
    in.beginFrame();
    ASSERT_EQ(in.fingers().size(), 1u) << "only finger 2 is still on the glass";
    EXPECT_EQ(in.fingers()[0].id, 2);

    Input mouse;
    mouse.beginFrame();
    mouse.pressPointer({300, 40});
    EXPECT_EQ(mouse.steeringPosition(), (Vec2{300, 40}));
    mouse.claimPointer();
    EXPECT_FALSE(mouse.steeringPosition()) << "held on the pause button";
}
