#pragma once

#include "platform/EngineSystem.h"

#include <memory>
#include <string>

namespace engine {

class AudioSource;

/// The game's sound output on OpenAL Soft. Three ways to run: a real device (windowed play), none at
/// all (headless: sources keep their state, nothing is opened), or the loopback renderer writing the
/// mix into a WAV file at simulation speed (--audio-out). No device is a warning, never a failure.
class AudioSystem : public EngineSystem {
public:
    enum class Mode { Device, Silent, RenderToFile };
    static std::unique_ptr<AudioSystem> create(Mode mode, const std::string& wavPath = "");
    ~AudioSystem() override;

    /// The gain of an output group ("Master", "Music", "Effects"), 0..1.
    void setGroupGain(const std::string& group, float gain);
    float groupGain(const std::string& group) const;

    void afterFrame(Engine& engine) override;

private:
    AudioSystem() = default;
    Mode mode_ = Mode::Silent;
};

} // namespace engine
