#include "app/FrameClock.h"

#include <algorithm>
#include <cmath>

namespace app {

namespace {
/// The screen rate nearest to `rate`: one of those screens have, within 5 % (a 59.94 Hz screen is a
/// 60 Hz one; rates close together, 119 and 120, are nearer than a clock's jitter), else the whole
/// number of frames a second.
double rateNear(double rate) {
    static constexpr double kRates[] = {24, 25,  30,  48,  50,  60,  72,  75,
                                        90, 100, 120, 144, 165, 180, 240, 360};
    for (double r : kRates)
        if (std::fabs(rate - r) <= 0.05 * r) return r;
    return std::clamp(std::round(rate), 10.0, 1000.0);
}
} // namespace

float FrameClock::step(float seconds) {
    const double measured = std::clamp(static_cast<double>(seconds), 0.0, static_cast<double>(kLongest));
    owed_ += measured;
    if (measured > 0.0) {
        recent_[next_] = measured;
        next_ = (next_ + 1) % recent_.size();
        count_ = std::min(count_ + 1, recent_.size());
        std::array<double, 31> sorted = recent_;
        const auto middle = sorted.begin() + static_cast<std::ptrdiff_t>(count_ / 2);
        std::nth_element(sorted.begin(), middle, sorted.begin() + static_cast<std::ptrdiff_t>(count_));
        interval_ = static_cast<float>(1.0 / rateNear(1.0 / *middle));
    }
    float step;
    if (std::fabs(owed_ - interval_) <= 0.25 * interval_)
        step = interval_;
    else
        step = static_cast<float>(std::clamp(owed_, 0.0, static_cast<double>(kLongest)));
    owed_ -= step;
    // A long stall is not paid back later in a rush.
    owed_ = std::clamp(owed_, -static_cast<double>(kLongest), static_cast<double>(kLongest));
    return step;
}

} // namespace app
