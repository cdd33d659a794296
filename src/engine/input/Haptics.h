#pragma once

#include <cstdint>

namespace engine {

/// A short buzz in the player's hands: a phone's vibration (the browser page) or a gamepad's rumble
/// (the desktop window). Game code asks for one; each front end that can gives every pulse asked for
/// since it last looked, and one that cannot ignores them.
class Haptics {
public:
    /// Asks for a buzz of `seconds` (clamped to 0..2) at `strength` (clamped to 0..1).
    void pulse(float seconds, float strength);
    /// Pulses asked for since the start; a front end remembers how many it has given.
    std::uint64_t pulses() const { return pulses_; }
    /// The last pulse asked for.
    float seconds() const { return seconds_; }
    float strength() const { return strength_; }

private:
    std::uint64_t pulses_ = 0;
    float seconds_ = 0.0f;
    float strength_ = 0.0f;
};

} // namespace engine
