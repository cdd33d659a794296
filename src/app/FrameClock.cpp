#include "app/FrameClock.h"

#include <algorithm>
#include <cmath>

namespace app {

float FrameClock::step(float seconds) {
    const double measured = std::clamp(static_cast<double>(seconds), 0.0, static_cast<double>(kLongest));
    owed_ += measured;
    // The slow average finds the refresh rate (a hitch is no part of it); a rate in whole frames a
    // second is what screens have.
    if (measured > 0.0 && measured < 3.0 * average_) average_ = average_ * 0.95 + measured * 0.05;
    const double rate = std::clamp(std::round(1.0 / average_), 10.0, 1000.0);
    const float regular = static_cast<float>(1.0 / rate);
    interval_ = regular;
    float step;
    if (std::fabs(owed_ - regular) <= 0.25 * regular)
        step = regular;
    else
        step = static_cast<float>(std::clamp(owed_, 0.0, static_cast<double>(kLongest)));
    owed_ -= step;
    // A long stall is not paid back later in a rush.
    owed_ = std::clamp(owed_, -static_cast<double>(kLongest), static_cast<double>(kLongest));
    return step;
}

} // namespace app
