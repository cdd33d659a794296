#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <iosfwd>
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
    /// reason, without the file name, into `error`. Without `withSamples` only the header is read: the
    /// format and length (all a source needs when nothing is heard), never the samples themselves.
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
    /// Bytes the samples take (frames times channels times two).
    std::size_t sampleBytes() const { return frames_ * static_cast<std::size_t>(channels_) * 2; }
    /// Seconds at pitch 1.
    float length() const { return static_cast<float>(static_cast<double>(frames_) / sampleRate_); }
    /// Interleaved samples; empty after releaseSamples() or when loaded without them.
    const std::vector<std::int16_t>& samples() const { return samples_; }
    /// Frees the sample memory; the length and format stay known.
    void releaseSamples();

    /// Reads `count` frames starting at frame `first` out of the clip's file, open in `in`, into
    /// `out` (room for count times channels samples); false when the file cannot give them.
    bool readFrames(std::istream& in, std::size_t first, std::size_t count, std::int16_t* out) const;

    /// The asset path the clip was loaded from ("sounds/CrushSound.wav").
    std::string assetPath;
    /// The file it was loaded from, where readFrames() finds the samples.
    std::filesystem::path file;
    /// The OpenAL buffer holding the samples, 0 when there is no device or the clip is streamed.
    unsigned buffer = 0;
    /// Played straight from its file, a piece at a time, rather than from one buffer.
    bool streamed = false;

private:
    template <class Bytes>
    static std::optional<AudioClip> decode(Bytes& bytes, std::string& error, bool withSamples);

    int channels_ = 1;
    int sampleRate_ = 44100;
    std::size_t frames_ = 0;
    /// Where the first sample sits in the file (or the bytes parsed).
    std::uint64_t dataOffset_ = 0;
    std::vector<std::int16_t> samples_;
};

} // namespace engine
