#pragma once

#include "engine/core/Vec2.h"

#include <cstddef>

namespace engine {
class Random;
}

namespace app {

class AutoplayCourse;

/// Where the autoplay drives in the endless arena: over a power-up when the way to it is clear, else
/// round a circle beside the enemies from which the ball sweeps many of them. At the end of a wave it
/// keeps out of where the next one appears (where this one did, a little larger), and with nothing to
/// sweep from a safe circle it goes round one away from the arena's middle. Once play has gone a while
/// with neither a smash nor a crash it charges the nearest enemy.
class AutoplayArenaPilot {
public:
    /// Forgets the wave: a new scene.
    void sceneLoaded();
    /// Sets this frame's goal on `course`, which has looked at the arena.
    void chooseGoal(AutoplayCourse& course, engine::Random& random);

private:
    /// Notes where a wave appeared when the enemies grow in number.
    void trackWave(const AutoplayCourse& course);
    /// The last few of a wave are left: the next wave is about to appear where this one did.
    bool waveEnding(const AutoplayCourse& course) const;

    // Where the current wave appeared (the next one appears there too, a little larger), and how many
    // it had.
    engine::Vec2 waveCentre_;
    float waveRadius_ = 0.0f;
    std::size_t waveSize_ = 0;
    std::size_t lastCount_ = 0;
};

} // namespace app
