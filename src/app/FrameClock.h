#pragma once

#include <array>
#include <cstddef>

namespace app {

/// Turns the real time measured between two drawn frames into the frame's time step. A screen
/// refreshes at a steady rate, but the clock sees it with jitter; a step within a quarter of the
/// refresh interval of it is given as exactly that interval, and what it was off by is carried on, so
/// the game moves evenly, its time stays within a frame or so of real time, and a steady run gives the
/// same step frame after frame (which its recording keeps as one count). A frame that came late (a
/// hitch, a hidden tab) gets what is owed, up to 0.1 s.
class FrameClock {
public:
    /// The step for a frame that measured `seconds`.
    float step(float seconds);
    /// The refresh interval it snaps to now (seconds).
    float interval() const { return interval_; }

    /// The longest step a frame gets.
    static constexpr float kLongest = 0.1f;

private:
    /// The last frames measured: their middle one is the refresh interval (a hitch or two do not
    /// move it; a screen that changes its rate does, within half a second).
    std::array<double, 31> recent_{};
    std::size_t count_ = 0;
    std::size_t next_ = 0;
    float interval_ = 1.0f / 60.0f;
    /// Real time not yet given to the game (seconds; negative when it has had more).
    double owed_ = 0.0;
};

} // namespace app
