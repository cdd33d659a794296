/*
 * Reads a WAV file into 16-bit samples, or into its layout alone. load pulls the whole file into
 * memory and hands a view of it to parse, which walks the chunks in order, remembers the format
 * and returns a clip at the first data chunk. Each failure returns nullopt with the reason in
 * error, which a successful call leaves untouched.
 */
#include "platform/AudioClip.h"

#include <fstream>
#include <sstream>

namespace engine {

namespace {
// Assembles the value lowest byte first, so the host's byte order does not matter: 44 AC 00 00 in
// hex gives 44100. The caller must make sure that four bytes exist from `at` on.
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
} // namespace

std::optional<AudioClip> AudioClip::load(const std::filesystem::path& file, std::string& error,
                                         bool withSamples) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "cannot be opened";
        return std::nullopt;
    }
    std::ostringstream s;
    s << in.rdbuf();
    if (in.bad()) {
        error = "cannot be read";
        return std::nullopt;
    }
    // The view points into the stream's own buffer, which lives until parse has returned; the clip
    // gets copies of the samples.
    return parse(s.view(), error, withSamples);
}

std::optional<AudioClip> AudioClip::parse(std::string_view b, std::string& error, bool withSamples) {
    if (b.size() < 12 || b.substr(0, 4) != "RIFF" || b.substr(8, 4) != "WAVE") {
        error = "not a WAV file (no RIFF/WAVE header)";
        return std::nullopt;
    }
    bool haveFormat = false;
    std::uint16_t format = 0, channels = 0, blockAlign = 0, bits = 0;
    std::uint32_t rate = 0;
    std::size_t at = 12;
    // A chunk header takes eight bytes, so a shorter tail ends the walk.
    while (at + 8 <= b.size()) {
        std::string_view id = b.substr(at, 4);
        std::uint32_t size = u32(b, at + 4);
        std::size_t body = at + 8;
        // The loop condition keeps body within the file, so this subtraction cannot wrap, whereas
        // body + size could where size_t has 32 bits.
        if (size > b.size() - body) {
            error = "the \"" + std::string(id) + "\" chunk runs past the end of the file (truncated?)";
            return std::nullopt;
        }
        if (id == "fmt ") {
            if (size < 16) {
                error = "the format chunk is too short";
                return std::nullopt;
            }
            format = u16(b, body);
            channels = u16(b, body + 2);
            rate = u32(b, body + 4);
            blockAlign = u16(b, body + 12);
            bits = u16(b, body + 14);
            // An extensible header carries the real format in the first two bytes of its subformat GUID.
            if (format == kFormatExtensible && size >= 40) format = u16(b, body + 24);
            haveFormat = true;
        } else if (id == "data") {
            if (!haveFormat) {
                error = "the data chunk comes before any format chunk";
                return std::nullopt;
            }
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
            // Channels are 1 or 2 by now, so a frame must be 2 or 4 bytes; this also keeps the
            // modulo and division below from dividing by zero.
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
            // A stereo chunk of 400 bytes holds 100 frames but 200 samples, as left and right
            // alternate.
            clip.frames_ = size / blockAlign;
            // Callers that want only the layout get it after the same checks, without the cost of
            // the copy.
            if (!withSamples) return clip;
            clip.samples_.resize(size / 2);
            for (std::size_t i = 0; i < clip.samples_.size(); ++i)
                clip.samples_[i] = static_cast<std::int16_t>(u16(b, body + 2 * i));
            return clip;
        }
        // Chunks are padded to an even length.
        at = body + size + (size & 1u);
    }
    error = haveFormat ? "no data chunk" : "no format chunk";
    return std::nullopt;
}

// Clearing alone would keep the capacity, so the vector is also asked to shrink; channels, rate
// and frame count stay readable.
void AudioClip::releaseSamples() {
    samples_.clear();
    samples_.shrink_to_fit();
}

} // namespace engine
