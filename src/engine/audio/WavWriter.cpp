/*
 * Writes 16-bit PCM to a WAV file in one pass: open puts down a header with a data size of zero,
 * write appends samples and counts frames, and close goes back to rewrite the header with the real
 * sizes. An error sets both full_ and failed_, and close then deletes the file; reaching the size
 * limit sets only full_, so what was written is kept.
 */
#include "engine/audio/WavWriter.h"

#include "engine/core/Log.h"

#include <array>
#include <bit>
#include <cerrno>
#include <cstring>
#include <string>

namespace engine {

namespace {
constexpr std::size_t kHeaderBytes = 44;
// The RIFF sizes are 32-bit; the data has to stop short of 4 GiB.
constexpr std::uint64_t kMaxDataBytes = 0xFFFFFFFFull - kHeaderBytes;

// Stores the low byte first on any host: 0x12345678 becomes 78 56 34 12.
void put32(unsigned char* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}
void put16(unsigned char* p, std::uint16_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}

std::array<unsigned char, kHeaderBytes> header(int rate, int channels, std::uint32_t dataBytes) {
    std::array<unsigned char, kHeaderBytes> h{};
    std::memcpy(h.data(), "RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes, so 1000 data bytes give 1036.
    put32(h.data() + 4, static_cast<std::uint32_t>(kHeaderBytes - 8 + dataBytes));
    std::memcpy(h.data() + 8, "WAVEfmt ", 8);
    put32(h.data() + 16, 16);
    put16(h.data() + 20, 1);
    put16(h.data() + 22, static_cast<std::uint16_t>(channels));
    put32(h.data() + 24, static_cast<std::uint32_t>(rate));
    // Bytes per second: 44100 Hz stereo gives 176400, at 4 bytes a frame.
    put32(h.data() + 28, static_cast<std::uint32_t>(rate * channels * 2));
    put16(h.data() + 32, static_cast<std::uint16_t>(channels * 2));
    put16(h.data() + 34, 16);
    std::memcpy(h.data() + 36, "data", 4);
    put32(h.data() + 40, dataBytes);
    return h;
}
} // namespace

WavWriter::~WavWriter() {
    close();
}

bool WavWriter::open(const std::filesystem::path& file, int sampleRate, int channels) {
    // Finishes an earlier file while its path, rate and channel count are still in the members.
    close();
    path_ = file;
    rate_ = sampleRate;
    channels_ = channels;
    frames_ = 0;
    full_ = false;
    failed_ = false;
    file_ = std::fopen(file.c_str(), "wb");
    if (!file_) {
        logWarning("sound output " + file.string() + ": cannot be created (" + std::strerror(errno) + ")");
        failed_ = true;
        return false;
    }
    auto h = header(sampleRate, channels, 0);
    if (std::fwrite(h.data(), 1, h.size(), file_) != h.size()) {
        fail("cannot be written");
        return false;
    }
    return true;
}

void WavWriter::write(const std::int16_t* samples, std::size_t frames) {
    if (!file_ || full_ || frames == 0) return;
    std::uint64_t bytes = frames * static_cast<std::uint64_t>(channels_) * 2;
    // A block that would cross the limit is dropped whole, which keeps the total within the 32-bit
    // size that close writes.
    if (frames_ * channels_ * 2 + bytes > kMaxDataBytes) {
        logWarning("sound output " + path_.string() +
                   ": reached the 4 GiB limit of a WAV file; the rest is dropped");
        full_ = true;
        return;
    }
    std::size_t count = frames * static_cast<std::size_t>(channels_);
    if constexpr (std::endian::native == std::endian::little) {
        if (std::fwrite(samples, sizeof(std::int16_t), count, file_) != count) {
            fail("cannot be written (disk full?)");
            return;
        }
    } else {
        for (std::size_t i = 0; i < count; ++i) {
            unsigned char b[2];
            put16(b, static_cast<std::uint16_t>(samples[i]));
            if (std::fwrite(b, 1, 2, file_) != 2) {
                fail("cannot be written (disk full?)");
                return;
            }
        }
    }
    frames_ += frames;
}

bool WavWriter::close() {
    // Closing again repeats the earlier result, and a failed open also gives false here.
    if (!file_) return !failed_;
    auto h = header(rate_, channels_,
                    static_cast<std::uint32_t>(frames_ * static_cast<std::uint64_t>(channels_) * 2));
    bool ok = std::fseek(file_, 0, SEEK_SET) == 0 && std::fwrite(h.data(), 1, h.size(), file_) == h.size();
    // fclose flushes buffered samples, so a full disk may show only here.
    if (std::fclose(file_) != 0) ok = false;
    file_ = nullptr;
    if (!ok) logWarning("sound output " + path_.string() + ": its header could not be completed");
    if (ok && !failed_) return true;
    failed_ = true;
    std::remove(path_.c_str());
    return false;
}

// Leaves the file open for close to remove; full_ makes later writes return at once, so the
// warning is not repeated.
void WavWriter::fail(const char* what) {
    logWarning("sound output " + path_.string() + ": " + what + "; the rest of the sound is dropped");
    full_ = true;
    failed_ = true;
}

} // namespace engine
