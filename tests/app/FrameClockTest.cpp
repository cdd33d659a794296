#include "app/FrameClock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

using app::FrameClock;

namespace {

/// The measured frames of a screen refreshing `hz` times a second, seen through a clock that jitters
/// by up to `jitter` seconds either way (the frames still come at the refresh, so the errors do not add
/// up).
std::vector<float> measured(double hz, double jitter, int frames) {
    std::vector<float> out;
    double lastSeen = 0.0;
    for (int i = 1; i <= frames; ++i) {
        const double seen = i / hz + jitter * std::sin(i * 12.9898);
        out.push_back(static_cast<float>(seen - lastSeen));
        lastSeen = seen;
    }
    return out;
}

} // namespace

// A steady screen gives one step, exactly its refresh interval, frame after frame (what a recording
// keeps as one count), at 60 and at 120 Hz; the game's time stays with real time.
TEST(FrameClock, ASteadyScreenGivesItsRefreshIntervalEveryFrame) {
    for (double hz : {60.0, 120.0}) {
        FrameClock clock;
        const std::vector<float> frames = measured(hz, 0.0015 * 60.0 / hz, 2000);
        double real = 0.0, game = 0.0;
        int regular = 0;
        for (std::size_t i = 0; i < frames.size(); ++i) {
            const float step = clock.step(frames[i]);
            real += frames[i];
            game += step;
            if (i >= 200) regular += step == static_cast<float>(1.0 / hz);
        }
        EXPECT_GE(regular, 1790) << hz << " Hz";
        EXPECT_NEAR(game, real, 1.5 / hz) << "within a frame and a half of real time";
    }
}

// A hitch is paid back in the frame after it (up to a tenth of a second), not smoothed away.
TEST(FrameClock, AHitchIsPaidBackAtOnceUpToATenthOfASecond) {
    FrameClock clock;
    for (int i = 0; i < 300; ++i)
        clock.step(1.0f / 60.0f);
    EXPECT_NEAR(clock.step(0.05f), 0.05f, 1e-6f);
    EXPECT_EQ(clock.step(1.0f / 60.0f), 1.0f / 60.0f);
    EXPECT_NEAR(clock.step(2.0f), FrameClock::kLongest, 0.002f) << "a hidden tab's minutes are not a step";
}
