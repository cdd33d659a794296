/*
 * Keeps just the latest pulse, non-finite values turned to 0, while the counter reveals each new
 * request.
 */
#include "engine/input/Haptics.h"

#include <algorithm>
#include <cmath>

namespace engine {

void Haptics::pulse(float seconds, float strength) {
    seconds_ = std::isfinite(seconds) ? std::clamp(seconds, 0.0f, 2.0f) : 0.0f;
    strength_ = std::isfinite(strength) ? std::clamp(strength, 0.0f, 1.0f) : 0.0f;
    ++pulses_;
}

} // namespace engine
