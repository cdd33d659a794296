#pragma once

#include <functional>

namespace engine {
class AudioSource;
}

namespace game {

/// Volume fades for audio sources, as routines for engine::Scheduler::startRoutine.
class FadeAudioSource {
public:
    FadeAudioSource() = delete;

    /// A routine that moves the source's volume from its value at the first step to `targetVolume`
    /// over `duration` seconds of game time (a time scale of 0 holds it). Not started: the caller
    /// hands it to the scheduler. A `duration` of 0 or less leaves the volume as it is.
    static std::function<bool()> StartFade(engine::AudioSource& audioSource, float duration,
                                           float targetVolume);
};

} // namespace game
