#pragma once

#include "engine/scene/ClipRef.h"
#include "engine/scene/Component.h"

#include <cstddef>
#include <string>

namespace engine {

class AudioClip;
class AudioSystem;

/// A sound source on an object: one clip, volume, pitch, loop flag and an output group. State is kept
/// here whether or not a sound device is open, so headless runs and the state dump see it. Time runs in
/// real seconds: the game's time scale does not hold sound back. Deactivating the object or disabling
/// the source stops it.
class AudioSource final : public Component {
    ENGINE_COMPONENT(AudioSource)
public:
    ClipRef clip;
    /// 0..1 (values outside are clamped when heard).
    float volume = 1.0f;
    /// Playback speed factor; 1 is the clip as recorded, 2 an octave up and twice as fast (0..10).
    float pitch = 1.0f;
    bool loop = false;
    /// The output group whose gain also applies ("Master" by default).
    std::string group = "Master";
    /// Starts playing when the object is created.
    bool playOnCreate = false;

    /// Starts the clip from the beginning (or resumes a paused source). A clip that cannot be loaded is
    /// reported once and leaves the source stopped.
    void play();
    /// Plays `c` once on top of whatever the source plays, at the source's volume and pitch.
    void playOneShot(const ClipRef& c);
    /// Pauses the clip and the source's one-shots; play() resumes them where they were.
    void pause();
    /// Stops the clip and the source's one-shots; the next play() starts from the beginning.
    void stop();
    bool isPlaying() const { return playing_; }
    bool isPaused() const { return paused_; }
    /// Seconds into the clip, in the clip's own time (pitch 2 advances it two seconds a second).
    float playbackTime() const { return position_; }

    /// Sets `volume` and applies it to the sound at once (a plain write of the field is heard from the
    /// end of the frame).
    void setVolume(float v);
    /// Sets `pitch` and applies it to the sound at once.
    void setPitch(float p);

    void OnCreate() override;
    void OnDestroy() override;
    void OnDeactivate() override;
    void OnEnabledChanged() override;

private:
    friend class AudioSystem;
    /// Highest pitch a source plays at.
    static constexpr float kMaxPitch = 10.0f;

    /// The pitch and volume as heard: finite and clamped.
    float heardPitch() const;
    float heardVolume() const;
    /// Moves the clip on by `seconds` of real time; a clip that is not looping ends at its end.
    void advance(float seconds);
    std::string where() const;

    bool playing_ = false;
    bool paused_ = false;
    /// Playing a looping clip that has not arrived yet (AudioSystem::expectClips).
    bool waitingForClip_ = false;
    float position_ = 0.0f;

    // Kept by the sound system.
    AudioSystem* system_ = nullptr;
    const AudioClip* loaded_ = nullptr;
    std::size_t slot_ = 0;
    int voice_ = -1;
    float heardGain_ = -1.0f;
    float heardPitch_ = -1.0f;
    bool heardLoop_ = false;
    std::string groupSeen_;
    float groupGain_ = 1.0f;
    unsigned groupVersion_ = 0;
};

} // namespace engine
