#pragma once

#include "engine/audio/AudioSource.h"
#include "engine/core/Ref.h"
#include "engine/scene/ClipRef.h"

#include <string>

namespace game {

/// One named sound of the audio manager's list, authored with the manager.
struct Sound {
    static constexpr const char* recordName = "Sound";

    /// What callers ask for; compared exactly, case-sensitive.
    std::string name;
    /// The sound data ("sounds/GameMusic.wav").
    engine::ClipRef clip;
    /// Base volume, 0..1.
    float volume = 0.75f;
    /// Relative spread of the volume, drawn anew at each play, 0..1.
    float volumeVariance = 0.1f;
    /// Base pitch, 0.1..3.
    float pitch = 1.0f;
    /// Relative spread of the pitch, drawn anew at each play, 0..1.
    float pitchVariance = 0.1f;
    /// Whether the source repeats the clip (music needs it: nothing restarts a finished clip).
    bool loop = false;
    /// Per-entry output group; not read, every source goes to the manager's own group.
    std::string mixerGroup;
    /// The entry's audio source, made by the manager at creation; never authored.
    engine::Ref<engine::AudioSource> source;

    template <class B> static void describe(B& t) {
        t.template field<&Sound::name>("name")
            .template field<&Sound::clip>("clip")
            .template field<&Sound::volume>("volume")
            .template field<&Sound::volumeVariance>("volumeVariance")
            .template field<&Sound::pitch>("pitch")
            .template field<&Sound::pitchVariance>("pitchVariance")
            .template field<&Sound::loop>("loop")
            .template field<&Sound::mixerGroup>("mixerGroup")
            .template field<&Sound::source>("source")
            .runtime();
    }
};

} // namespace game
