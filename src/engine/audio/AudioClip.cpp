/*
 * Turns WAV data into an AudioClip, from a file or from memory, accepting only 16-bit PCM in mono
 * or stereo. load and parse wrap their source in a small reader with size() and read(), and one
 * decode template walks the chunks of either. A clip decoded without samples still knows its frame
 * count and where its data starts, so readFrames can later fetch any stretch from a stream.
 * Failures in decoding come back as an empty optional with the reason in `error`.
 */
#include "engine/audio/AudioClip.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <fstream>
#include <istream>

namespace engine {

namespace {
// Lowest byte first: 44 AC 00 00 gives 0x0000AC44, which is 44100. Going through unsigned char
// keeps bytes of 0x80 and above from being sign-extended into the higher ones. The caller makes
// sure that four bytes exist at `at`.
std::uint32_t u32(std::string_view b, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}
std::uint16_t u16(std::string_view b, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) |
                                      static_cast<unsigned char>(b[at + 1]) << 8);
}

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;
// Rates outside this range are not sound anyone authored; they are damaged headers.
constexpr std::uint32_t kMinRate = 1000;
constexpr std::uint32_t kMaxRate = 384000;
// The longest format chunk read: an extensible header with its subformat.
constexpr std::size_t kFormatBytes = 40;

/// WAV samples are little-endian; on a big-endian machine each is turned round after reading.
void fromLittleEndian(std::int16_t* s, std::size_t n) {
    // The swap goes through uint16_t so that the right shift brings in zeros and not copies of the
    // sign bit.
    if constexpr (std::endian::native == std::endian::big)
        for (std::size_t i = 0; i < n; ++i)
            s[i] = static_cast<std::int16_t>(static_cast<std::uint16_t>(s[i]) >> 8 |
                                             static_cast<std::uint16_t>(s[i]) << 8);
    else
        (void)s, (void)n;
}

/// WAV bytes already in memory.
class MemoryBytes {
public:
    explicit MemoryBytes(std::string_view b) : b_(b) {}
    std::uint64_t size() const { return b_.size(); }
    // Has no bounds check of its own: decode compares every range with size() before it reads.
    bool read(std::uint64_t at, std::size_t n, char* out) const {
        std::memcpy(out, b_.data() + at, n);
        return true;
    }

private:
    std::string_view b_;
};

/// A WAV file read only where asked: the header's chunks are visited by seeking over whatever lies
/// between them, so a long clip's samples are never touched unless wanted.
class FileBytes {
public:
    FileBytes(std::ifstream& in, std::uint64_t size) : in_(in), size_(size) {}
    std::uint64_t size() const { return size_; }
    bool read(std::uint64_t at, std::size_t n, char* out) {
        // A read that hit the end leaves the stream in a failed state, in which seeking would fail
        // too, so the flags are cleared first.
        in_.clear();
        in_.seekg(static_cast<std::streamoff>(at));
        in_.read(out, static_cast<std::streamsize>(n));
        return in_.gcount() == static_cast<std::streamsize>(n);
    }

private:
    // Borrowed, so the stream must outlive this reader; load keeps both on its stack.
    std::ifstream& in_;
    std::uint64_t size_;
};
} // namespace

std::optional<AudioClip> AudioClip::load(const std::filesystem::path& file, std::string& error,
                                         bool withSamples) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "cannot be opened";
        return std::nullopt;
    }
    in.seekg(0, std::ios::end);
    std::streamoff size = in.tellg();
    // tellg reports failure as -1, which must be caught before the cast to unsigned makes it a
    // huge size.
    if (!in || size < 0) {
        error = "cannot be read";
        return std::nullopt;
    }
    FileBytes bytes(in, static_cast<std::uint64_t>(size));
    auto clip = decode(bytes, error, withSamples);
    if (clip) clip->file = file;
    return clip;
}

std::optional<AudioClip> AudioClip::parse(std::string_view b, std::string& error, bool withSamples) {
    MemoryBytes bytes(b);
    return decode(bytes, error, withSamples);
}

// Walks the chunks from offset 12 and returns at the first data chunk, so the format chunk has to
// precede it. In the plainest file the format chunk sits at 12 with a 16-byte body at 20, the data
// chunk follows at 36, and its samples start at 44, which becomes dataOffset_.
template <class Bytes>
std::optional<AudioClip> AudioClip::decode(Bytes& b, std::string& error, bool withSamples) {
    const std::uint64_t total = b.size();
    char riff[12];
    if (total >= 12 && !b.read(0, sizeof riff, riff)) {
        error = "cannot be read";
        return std::nullopt;
    }
    // The length is tested first, since a shorter input leaves `riff` unfilled.
    if (total < 12 || std::string_view(riff, 4) != "RIFF" || std::string_view(riff + 8, 4) != "WAVE") {
        error = "not a WAV file (no RIFF/WAVE header)";
        return std::nullopt;
    }
    bool haveFormat = false;
    std::uint16_t format = 0, channels = 0, blockAlign = 0, bits = 0;
    std::uint32_t rate = 0;
    std::uint64_t at = 12;
    // Fewer than 8 bytes left over cannot hold a chunk header and are ignored. Positions are
    // 64-bit, so adding a 32-bit chunk size does not wrap.
    while (at + 8 <= total) {
        char head[8];
        if (!b.read(at, sizeof head, head)) {
            error = "cannot be read";
            return std::nullopt;
        }
        std::string_view id(head, 4);
        std::uint32_t size = u32(std::string_view(head, 8), 4);
        std::uint64_t body = at + 8;
        // Written as a subtraction, which cannot go below zero because the loop condition
        // guarantees body <= total.
        if (size > total - body) {
            error = "the \"" + std::string(id) + "\" chunk runs past the end of the file (truncated?)";
            return std::nullopt;
        }
        if (id == "fmt ") {
            if (size < 16) {
                error = "the format chunk is too short";
                return std::nullopt;
            }
            // Zero-filled, so a 16-byte chunk can be read through the same fixed offsets; anything
            // beyond 40 bytes is skipped.
            char f[kFormatBytes] = {};
            if (!b.read(body, std::min<std::size_t>(size, kFormatBytes), f)) {
                error = "cannot be read";
                return std::nullopt;
            }
            std::string_view fv(f, kFormatBytes);
            format = u16(fv, 0);
            channels = u16(fv, 2);
            rate = u32(fv, 4);
            blockAlign = u16(fv, 12);
            bits = u16(fv, 14);
            // An extensible header carries the real format in the first two bytes of its subformat GUID.
            if (format == kFormatExtensible && size >= kFormatBytes) format = u16(fv, 24);
            haveFormat = true;
        } else if (id == "data") {

            if (!haveFormat) {
                error = "the data chunk comes before any format chunk";
                return std::nullopt;
            }
            // For an extensible header this is already the subformat's tag, so the message names
            // the real encoding.
            if (format != kFormatPcm) {
                error = "not PCM (format tag " + std::to_string(format) + ")";
                return std::nullopt;
            }
            if (bits != 16) {
                error = std::to_string(bits) + "-bit samples (only 16-bit PCM is played)";
                return std::nullopt;
            }
            if (channels != 1 && channels != 2) {
                error = std::to_string(channels) + " channels (only mono and stereo are played)";
                return std::nullopt;
            }
            if (rate < kMinRate || rate > kMaxRate) {
                error = "a sample rate of " + std::to_string(rate) + " Hz";
                return std::nullopt;
            }
            // Must be 2 for mono and 4 for stereo. This also rules out 0 before the modulo and the
            // division below.
            if (blockAlign != channels * 2) {
                error = "a block size of " + std::to_string(blockAlign) + " bytes for " +
                        std::to_string(channels) + " channels of 16 bits";
                return std::nullopt;
            }
            if (size == 0 || size % blockAlign != 0) {
                error = size == 0 ? "no samples" : "a data chunk that ends inside a sample frame";
                return std::nullopt;
            }
            AudioClip clip;
            clip.channels_ = channels;
            clip.sampleRate_ = static_cast<int>(rate);
            // A frame is one sample per channel: 176400 bytes of stereo at 4 bytes each are 44100
            // frames.
            clip.frames_ = size / blockAlign;
            clip.dataOffset_ = body;
            if (!withSamples) return clip;
            // One element per 16-bit sample, with stereo channels interleaved; the size is even
            // because it is a multiple of the block size.
            clip.samples_.resize(size / 2);
            if (!b.read(body, size, reinterpret_cast<char*>(clip.samples_.data()))) {
                error = "cannot be read";
                return std::nullopt;
            }
            fromLittleEndian(clip.samples_.data(), clip.samples_.size());
            return clip;
        }
        // Chunks are padded to an even length.
        at = body + size + (size & 1u);
    }
    error = haveFormat ? "no data chunk" : "no format chunk";
    return std::nullopt;
}

// Needs only the header values, so it works on a clip without samples. `in` must hold the same WAV
// bytes the clip was decoded from, and `out` needs room for count times channels samples.
bool AudioClip::readFrames(std::istream& in, std::size_t first, std::size_t count, std::int16_t* out) const {
    // Comparing with what is left avoids an overflow in first + count: with 100 frames, first 90
    // and count 20 fail because 20 > 10. Asking for 0 frames at the very end is allowed.
    if (first > frames_ || count > frames_ - first) return false;
    const auto frameBytes = static_cast<std::size_t>(channels_) * 2;
    in.clear();
    in.seekg(static_cast<std::streamoff>(dataOffset_ + first * frameBytes));
    const auto bytes = static_cast<std::streamsize>(count * frameBytes);
    in.read(reinterpret_cast<char*>(out), bytes);
    // After a short read `out` may be partly overwritten, so its contents are not to be used.
    if (in.gcount() != bytes) return false;
    fromLittleEndian(out, count * static_cast<std::size_t>(channels_));
    return true;
}

// clear alone would keep the capacity, hence the request to shrink. The frame count and data
// offset stay, so readFrames goes on working.
void AudioClip::releaseSamples() {
    samples_.clear();
    samples_.shrink_to_fit();
}

} // namespace engine
