#pragma once

#include "platform/ClipRef.h"
#include "platform/Component.h"

#include <string>

namespace engine {

/// A sound source on an object: one clip, volume, pitch, loop flag and an output group. State is kept
/// here whether or not a sound device is open, so headless runs and the state dump see it.
class AudioSource final : public Component {
    ENGINE_COMPONENT(AudioSource)
public:
    ClipRef clip;
    /// 0..1.
    float volume = 1.0f;
    /// Playback speed factor; 1 is the clip as recorded.
    float pitch = 1.0f;
    bool loop = false;
    /// The output group whose gain also applies ("Master" by default).
    std::string group = "Master";
    /// Starts playing when the object is created.
    bool playOnCreate = false;

    /// Starts the clip from the beginning (or resumes a paused source).
    void play();
    /// Plays `c` once on top of whatever the source plays, at the source's volume and pitch.
    void playOneShot(const ClipRef& c);
    /// Pauses; play() resumes.
    void pause();
    void stop();
    bool isPlaying() const { return playing_; }
    bool isPaused() const { return paused_; }
    /// Seconds into the clip.
    float playbackTime() const { return position_; }

    void OnCreate() override;
    void OnDestroy() override;

    // Sound system bookkeeping.
    /// Advances headless playback by `seconds` of real time; ends a non-looping clip at its end.
    void advance(float seconds, float clipLength);
    unsigned backendId = 0;

private:
    bool playing_ = false;
    bool paused_ = false;
    float position_ = 0.0f;
};

} // namespace engine
