#pragma once

#include "engine/scene/EngineSystem.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class AudioSource;
class ClipCache;
class OpenAlDevice;
class VoicePool;
class WavWriter;
struct ClipRef;

/// The game's sound output on OpenAL Soft. Three ways to run: a real device (windowed play), none at
/// all (headless: sources keep their state, nothing is opened), or the loopback renderer writing the
/// mix into a WAV file at simulation speed (--audio-out). No device is a warning, never a failure.
class AudioSystem : public EngineSystem {
public:
    enum class Mode { Device, Silent, RenderToFile };
    /// The rendered file's sample rate, in Hz (16-bit stereo).
    static constexpr int kRenderRate = 44100;
    /// Device sources shared by every audio source; past that the oldest effects make way.
    static constexpr int kVoices = 32;

    /// A sound output of this mode; `wavPath` is the file that RenderToFile writes. The file is
    /// complete once the system is destroyed.
    static std::unique_ptr<AudioSystem> create(Mode mode, const std::string& wavPath = "");
    ~AudioSystem() override;
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    /// The gain of an output group ("Master", "Music", "Effects"), 0..1. A source is heard at its
    /// volume times its group's gain; a group never set has gain 1.
    void setGroupGain(const std::string& group, float gain);
    float groupGain(const std::string& group) const;

    /// Completes the rendered file now (RenderToFile). False when it could not be written whole, and
    /// then no partial file is left; true in the other modes.
    bool finishOutput();

    Mode mode() const { return mode_; }
    /// Whether sound reaches a device or a file (false when silent or when opening failed).
    bool audible() const { return device_ != nullptr; }
    /// Sound clips asked for so far, each asset path counted once.
    std::size_t clipCount() const;

    /// The sound clips are still being made (the browser page makes them while the game starts). Until
    /// clipsArrived(), a clip that is not there is neither reported nor remembered as missing: a
    /// looping clip asked to play (music) waits, silent, and starts when the clips arrive; any other
    /// sound is skipped.
    void expectClips();
    /// The clips are in place: the sources waiting for theirs start from the beginning, and a clip
    /// still missing is reported from now on.
    void clipsArrived();
    /// Whether clips are still expected.
    bool clipsExpected() const { return clipsExpected_; }

    /// Applies volume, pitch and loop changes, tops up the streamed clips, renders the frame's sound
    /// (RenderToFile) and moves every playing source on by the frame's real time.
    void afterFrame(Engine& engine) override;

    // Audio source bookkeeping; not for game code.
    void add(AudioSource& s);
    void remove(AudioSource& s);
    /// Starts the source's clip from the beginning, loading it on first use (a long clip only its
    /// header: it is streamed); false when the clip cannot play.
    bool start(AudioSource& s);
    void pause(AudioSource& s);
    void resume(AudioSource& s);
    /// Silences the clip and the one-shots of a source.
    void stop(AudioSource& s);
    /// Lets go of a source's clip that has played to its end (its one-shots go on).
    void endClip(AudioSource& s);
    void playOneShot(AudioSource& s, const ClipRef& clip);
    /// Brings the device up to date with the source's volume, pitch, loop flag and group.
    void sync(AudioSource& s);

private:
    AudioSystem() = default;
    /// A free voice, taken from the pool (stealing if need be); -1 when none can be had.
    int takeVoice();
    void render(float seconds);

    Mode mode_ = Mode::Silent;
    std::unique_ptr<OpenAlDevice> device_;
    std::unique_ptr<ClipCache> clips_;
    std::unique_ptr<VoicePool> voices_;
    std::unique_ptr<WavWriter> out_;
    std::vector<AudioSource*> sources_;
    std::map<std::string, float, std::less<>> groups_;
    unsigned groupVersion_ = 1;
    std::vector<std::int16_t> mix_;
    double renderFrames_ = 0.0;
    bool clipsExpected_ = false;
};

} // namespace engine
