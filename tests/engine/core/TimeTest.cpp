#include "engine/core/Time.h"

#include <gtest/gtest.h>

// An attract mode left on for a week: every clock keeps pace with the frames. Added up in floats, the
// game clock ran up to twice too fast from about 2^18 s and stood still at 2^19 s (524,288 s).
TEST(Time, EveryClockKeepsPaceThroughAWeekOfFrames) {
    engine::Time t;
    constexpr double kFrame = 1.0 / 60.0;
    const long week = 7L * 24 * 3600 * 60;
    for (long i = 0; i < week; ++i)
        t.beginFrame(static_cast<float>(kFrame));
    for (long i = 0; i < week * 5 / 6; ++i) // a physics step of 0.02 s for every 1/60 s frame
        t.advanceFixedTime();
    const double expected = week * kFrame;
    EXPECT_NEAR(t.preciseTime(), expected, 0.1);
    EXPECT_NEAR(t.preciseUnscaledTime(), expected, 0.1);
    t.setInPhysicsStep(true);
    EXPECT_NEAR(t.preciseTime(), expected, 0.1);
    t.setInPhysicsStep(false);

    // What the game reads is a float, coarse this late but still moving a second per second of frames.
    const float before = t.time(), unscaledBefore = t.unscaledTime();
    for (int i = 0; i < 60; ++i)
        t.beginFrame(static_cast<float>(kFrame));
    EXPECT_NEAR(t.time() - before, 1.0f, 0.07f);
    EXPECT_NEAR(t.unscaledTime() - unscaledBefore, 1.0f, 0.07f);
}
