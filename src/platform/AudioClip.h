#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

/// One decoded sound clip: 16-bit PCM, mono or stereo, interleaved. The sound system keeps one per
/// asset path; once its samples sit in a device buffer the copy here is dropped, the length stays.
class AudioClip {
public:
    /// Decodes a WAV file (16-bit PCM, one or two channels). On failure returns nothing and puts the
    /// reason, without the file name, into `error`. Without `withSamples` only the format and length
    /// are kept (all a source needs when nothing is heard).
    static std::optional<AudioClip> load(const std::filesystem::path& file, std::string& error,
                                         bool withSamples = true);
    /// The same for WAV bytes already in memory.
    static std::optional<AudioClip> parse(std::string_view bytes, std::string& error,
                                          bool withSamples = true);

    /// 1 (mono) or 2 (stereo).
    int channels() const { return channels_; }
    /// Frames per second, in Hz.
    int sampleRate() const { return sampleRate_; }
    /// Sample frames (one sample per channel each).
    std::size_t frames() const { return frames_; }
    /// Seconds at pitch 1.
    float length() const { return static_cast<float>(static_cast<double>(frames_) / sampleRate_); }
    /// Interleaved samples; empty after releaseSamples().
    const std::vector<std::int16_t>& samples() const { return samples_; }
    /// Frees the sample memory; the length and format stay known.
    void releaseSamples();

    /// The asset path the clip was loaded from ("sounds/CrushSound.wav").
    std::string assetPath;
    /// The OpenAL buffer holding the samples, 0 when there is no device.
    unsigned buffer = 0;

private:
    int channels_ = 1;
    int sampleRate_ = 44100;
    std::size_t frames_ = 0;
    std::vector<std::int16_t> samples_;
};

} // namespace engine
