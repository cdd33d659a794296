#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>

namespace engine {

/// Writes 16-bit PCM into a WAV file as it comes; the header's sizes are filled in when it closes.
class WavWriter {
public:
    WavWriter() = default;
    /// Closes the file if still open.
    ~WavWriter();
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    /// Creates (or replaces) the file; false, after a warning naming it, when that fails.
    bool open(const std::filesystem::path& file, int sampleRate, int channels);
    bool isOpen() const { return file_ != nullptr; }
    /// Appends `frames` interleaved frames. A write error is reported once; the rest is dropped.
    void write(const std::int16_t* samples, std::size_t frames);
    /// Patches the header with the final sizes and closes the file. False when any write failed (a full
    /// disk), and then the file, which would play as something it is not, is removed.
    bool close();
    /// Frames written so far.
    std::uint64_t frames() const { return frames_; }

private:
    void fail(const char* what);

    std::FILE* file_ = nullptr;
    std::filesystem::path path_;
    int rate_ = 44100;
    int channels_ = 2;
    std::uint64_t frames_ = 0;
    bool full_ = false;
    bool failed_ = false;
};

} // namespace engine
