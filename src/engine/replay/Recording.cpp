/*
 * Turns a Recording into bytes or link text and back. toBytes() writes the fields in a fixed order
 * and ends with a CRC-32; toText() wraps those bytes in base64. On the way in, fromFileBytes() and
 * fromText() lead to fromBytes(), which checks the format, then the CRC, then the fields, and
 * finally walks the frame stream with FrameReader. Writer and reader each spell out the layout, so
 * a change to the field order or to a code in one has to be made in the other.
 */
#include "engine/replay/Recording.h"

#include "engine/core/Bytes.h"
#include "engine/replay/FrameReader.h"
#include "engine/replay/StreamCoder.h"

#include <array>
#include <cmath>

namespace engine {

namespace {

constexpr std::string_view kMagic = "TSRP";
// Sizes no honest recording comes near; they bound what a made-up one can make the reader hold.
constexpr std::size_t kMaxName = 256;
constexpr std::size_t kMaxText = 1u << 16;
constexpr std::uint64_t kMaxEntries = 4096;

// Table-driven CRC-32 in its reflected form. The table, built once on the first call, holds the
// effect of each byte value, so the loop below takes a byte per step instead of a bit. Starting
// from all ones makes leading zero bytes count. Empty input gives 0.
std::uint32_t crc32(std::string_view bytes) {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xFFFFFFFFu;
    for (char ch : bytes)
        c = table[(c ^ static_cast<std::uint8_t>(ch)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

constexpr const char* kBase64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// Three bytes become four characters of 6 bits. One byte left over gives two characters and two
// give three, with zero bits filling up the last and no padding: the 4 bytes of "TSRP" alone
// become the 6 characters "VFNSUA".
std::string toBase64(std::string_view bytes) {
    std::string out;
    out.reserve((bytes.size() * 4 + 2) / 3);
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const std::uint32_t v = static_cast<std::uint8_t>(bytes[i]) << 16 |
                                static_cast<std::uint8_t>(bytes[i + 1]) << 8 |
                                static_cast<std::uint8_t>(bytes[i + 2]);
        for (int k = 3; k >= 0; --k)
            out += kBase64[(v >> (6 * k)) & 63];
    }
    if (const std::size_t rest = bytes.size() - i; rest > 0) {
        std::uint32_t v = static_cast<std::uint8_t>(bytes[i]) << 16;
        if (rest == 2) v |= static_cast<std::uint8_t>(bytes[i + 1]) << 8;
        out += kBase64[(v >> 18) & 63];
        out += kBase64[(v >> 12) & 63];
        if (rest == 2) out += kBase64[(v >> 6) & 63];
    }
    return out;
}

// Takes both base64 alphabets and passes over padding and whitespace. bits counts the low bits of
// acc not yet written out; older ones above them are masked off or shifted out. Bits that do not
// fill a byte at the end are dropped: 6 characters are 36 bits, so 4 bytes come out and 4 bits go.
std::string fromBase64(std::string_view text) {
    std::string out;
    std::uint32_t acc = 0;
    int bits = 0;
    for (char c : text) {
        int v;
        if (c >= 'A' && c <= 'Z')
            v = c - 'A';
        else if (c >= 'a' && c <= 'z')
            v = c - 'a' + 26;
        else if (c >= '0' && c <= '9')
            v = c - '0' + 52;
        else if (c == '-' || c == '+')
            v = 62;
        else if (c == '_' || c == '/')
            v = 63;
        else if (c == '=' || c == ' ' || c == '\n' || c == '\r' || c == '\t')
            continue;
        else
            throw Recording::Error("the link holds a character that no replay link has");
        acc = (acc << 6) | static_cast<std::uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((acc >> bits) & 0xFF);
        }
    }
    return out;
}

// Throws the reader's error type, so the catch in fromBytes() words it like other bad fields.
void checkFinite(double v, const char* what) {
    if (!std::isfinite(v)) throw ByteReader::Error(std::string(what) + " in it is not a number");
}

} // namespace

std::string Recording::thisVersion() {
    return TOWSMASH_VERSION;
}

std::string Recording::thisPlatform() {
#if defined(__EMSCRIPTEN__)
    return "browser";
#else
    return "desktop";
#endif
}

// Compares the version strings exactly and leaves the platform out, so a browser recording is not
// turned down here on the desktop.
std::string Recording::problem() const {
    if (version != thisVersion())
        return "this replay was made by another version (" + version + "); this is " + thisVersion();
    return "";
}

std::string Recording::toBytes() const {
    ByteWriter w;
    w.raw(kMagic);
    w.varint(kFormat);
    w.text(version);
    w.text(platform);
    w.text(scene);
    w.signedVarint(buildIndex);
    for (std::uint32_t s : start.random)
        w.u32(s);
    w.f64(start.clocks.time);
    w.f64(start.clocks.fixedTime);
    w.f64(start.clocks.unscaledTime);
    w.signedVarint(start.clocks.frameCount);
    w.signedVarint(start.clocks.stepCount);
    w.f32(start.clocks.timeScale);
    w.varint(start.counters.size());
    for (const auto& [name, value] : start.counters) {
        w.text(name);
        if (const int* i = std::get_if<int>(&value)) {
            w.byte(0);
            w.signedVarint(*i);
        } else {
            w.byte(1);
            w.f32(std::get<float>(value));
        }
    }
    // Four flags in one byte: ads present and in test mode, but neither initialized nor held,
    // gives 1 | 4 = 5.
    w.byte(static_cast<std::uint8_t>((start.hasAds ? 1 : 0) | (start.ads.initialized ? 2 : 0) |
                                     (start.ads.testMode ? 4 : 0) | (start.ads.held ? 8 : 0)));
    w.varint(start.ads.loadLeft.size());
    for (float f : start.ads.loadLeft)
        w.f32(f);
    w.varint(start.ads.queued.size());
    for (const auto& q : start.ads.queued) {
        w.byte(static_cast<std::uint8_t>(q.kind));
        w.text(q.text);
        w.byte(q.result == ShowResult::Finished ? 2 : q.result == ShowResult::Skipped ? 1 : 0);
    }
    w.varint(prefs.size());
    for (const auto& [key, value] : prefs) {
        w.text(key);
        if (const int* i = std::get_if<int>(&value)) {
            w.byte(0);
            w.signedVarint(*i);
        } else {
            w.byte(1);
            w.text(std::get<std::string>(value));
        }
    }
    w.varint(kept.size());
    for (const auto& k : kept)
        w.text(k);
    w.varint(static_cast<std::uint64_t>(frameCount));
    w.varint(frames.size());
    w.text(StreamCoder::encode(frames));
    w.varint(checks.size());
    for (std::uint16_t c : checks) {
        // Low byte first, as fromBytes() puts it together: 0x1234 is written as 0x34, 0x12.
        w.byte(static_cast<std::uint8_t>(c));
        w.byte(static_cast<std::uint8_t>(c >> 8));
    }
    w.byte(finalHash ? 1 : 0);
    if (finalHash) w.u64(*finalHash);
    // Has to stay last: the sum covers the bytes before it, the magic included.
    w.u32(crc32(w.bytes()));
    return std::move(w.bytes());
}

Recording Recording::fromBytes(std::string_view bytes) {
    if (bytes.size() < kMagic.size() || bytes.substr(0, kMagic.size()) != kMagic)
        throw Error("this is not a Tow Smash replay");
    // Five more bytes are the least there can be, one for the format and four for the CRC. The
    // reads from the end of bytes below rely on this.
    if (bytes.size() < kMagic.size() + 5) throw Error("this replay is cut short");
    ByteReader head(bytes.substr(kMagic.size()));
    Recording r;
    // The Error thrown inside is no ByteReader::Error, so it passes the catch below with its own
    // message.
    try {
        const std::uint64_t format = head.varint();
        // A later format may be laid out in any way at all: say so before anything else is read.
        if (format != kFormat)
            throw Error(format > kFormat ? "this replay was made by a newer version of the game"
                                         : "this replay was made by an older version of the game");
    } catch (const ByteReader::Error&) {
        throw Error("this replay is damaged");
    }
    // Each char goes through uint8_t first, since a signed char above 0x7F would spread ones over
    // the higher bytes.
    const std::uint32_t stored =
        static_cast<std::uint8_t>(bytes[bytes.size() - 4]) |
        static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[bytes.size() - 3])) << 8 |
        static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[bytes.size() - 2])) << 16 |
        static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[bytes.size() - 1])) << 24;
    const std::string_view body = bytes.substr(0, bytes.size() - 4);
    if (crc32(body) != stored)
        // Cut short or changed: either way its check no longer matches. Which one is a guess.
        throw Error("this replay is damaged or cut short (its check does not match)");

    ByteReader in(body.substr(kMagic.size()));
    try {
        in.varint();
        r.version = in.text(kMaxName);
        r.platform = in.text(kMaxName);
        r.scene = in.text(kMaxName);
        const std::int64_t index = in.signedVarint();
        // Checked while still 64 bits wide, before the cast to int could change the value; the
        // counters and saved values below do the same.
        if (index < -1 || index > 1000000) throw ByteReader::Error("its scene number is out of range");
        r.buildIndex = static_cast<int>(index);
        for (std::uint32_t& s : r.start.random)
            s = in.u32();
        r.start.clocks.time = in.f64();
        r.start.clocks.fixedTime = in.f64();
        r.start.clocks.unscaledTime = in.f64();
        checkFinite(r.start.clocks.time, "a clock");
        checkFinite(r.start.clocks.fixedTime, "a clock");
        checkFinite(r.start.clocks.unscaledTime, "a clock");
        r.start.clocks.frameCount = static_cast<long>(in.signedVarint());
        r.start.clocks.stepCount = static_cast<long>(in.signedVarint());
        r.start.clocks.timeScale = in.f32();
        // The negated range also refuses NaN, so this field needs no checkFinite().
        if (!(r.start.clocks.timeScale >= 0.0f && r.start.clocks.timeScale <= 100.0f))
            throw ByteReader::Error("its time scale is out of range");
        const std::uint64_t counters = in.varint(kMaxEntries, "a count of counters");
        for (std::uint64_t i = 0; i < counters; ++i) {
            std::string name = in.text(kMaxName);
            const std::uint8_t kind = in.byte();
            if (kind == 0) {
                const std::int64_t v = in.signedVarint();
                if (v < INT32_MIN || v > INT32_MAX)
                    throw ByteReader::Error("a counter in it is out of range");
                r.start.counters.emplace_back(std::move(name), static_cast<int>(v));
            } else if (kind == 1) {
                const float v = in.f32();
                checkFinite(v, "a counter");
                r.start.counters.emplace_back(std::move(name), v);
            } else {
                throw ByteReader::Error("a counter in it is of no known kind");
            }
        }
        const std::uint8_t ads = in.byte();
        if (ads > 15) throw ByteReader::Error("its ad state has a bad mark");
        r.start.hasAds = ads & 1;
        r.start.ads.initialized = ads & 2;
        r.start.ads.testMode = ads & 4;
        r.start.ads.held = ads & 8;
        const std::uint64_t placements = in.varint(64, "a count of ad placements");
        for (std::uint64_t i = 0; i < placements; ++i) {
            const float left = in.f32();
            checkFinite(left, "an ad's loading time");
            r.start.ads.loadLeft.push_back(left);
        }
        const std::uint64_t queued = in.varint(64, "a count of ad callbacks");
        for (std::uint64_t i = 0; i < queued; ++i) {
            AdService::State::Queued q;
            q.kind = in.byte();
            if (q.kind > 2) throw ByteReader::Error("an ad callback in it is of no known kind");
            q.text = in.text(kMaxName);
            const std::uint8_t result = in.byte();
            if (result > 2) throw ByteReader::Error("an ad in it ended in no known way");
            q.result = result == 2   ? ShowResult::Finished
                       : result == 1 ? ShowResult::Skipped
                                     : ShowResult::Failed;
            r.start.ads.queued.push_back(std::move(q));
        }
        const std::uint64_t prefs = in.varint(kMaxEntries, "a count of saved values");
        for (std::uint64_t i = 0; i < prefs; ++i) {
            std::string key = in.text(kMaxName);
            const std::uint8_t kind = in.byte();
            if (kind == 0) {
                const std::int64_t v = in.signedVarint();
                if (v < INT32_MIN || v > INT32_MAX)
                    throw ByteReader::Error("a saved value in it is out of range");
                r.prefs.emplace_back(std::move(key), static_cast<int>(v));
            } else if (kind == 1) {
                r.prefs.emplace_back(std::move(key), in.text(kMaxText));
            } else {
                throw ByteReader::Error("a saved value in it is of no known kind");
            }
        }
        const std::uint64_t kept = in.varint(kMaxEntries, "a count of kept objects");
        for (std::uint64_t i = 0; i < kept; ++i)
            r.kept.push_back(in.text(kMaxName));
        r.frameCount = static_cast<long>(in.varint(std::uint64_t{1} << 26, "a count of frames"));
        const std::uint64_t size = in.varint(kMaxFrameBytes, "a frame stream's length");
        const std::string coded = in.text(in.left());
        // Packed, frames take a few bytes each at least; what claims far more is no recording.
        if (size > 64 * coded.size() + 1024)
            throw ByteReader::Error("its frames claim more than they can hold");
        // The size test above has to come before decoding, so that a short input cannot ask for a
        // huge result: 100 packed bytes may claim at most 64 * 100 + 1024 = 7424.
        r.frames = StreamCoder::decode(coded, static_cast<std::size_t>(size));
        // A check takes two bytes, so the bytes left bound the count before anything is stored.
        const std::uint64_t checks = in.varint(in.left() / 2, "a count of checks");
        for (std::uint64_t i = 0; i < checks; ++i) {
            // The low byte is read in a statement of its own because the operands of | have no
            // fixed order, and two reads in one expression could come out swapped.
            const std::uint16_t lo = in.byte();
            r.checks.push_back(static_cast<std::uint16_t>(lo | in.byte() << 8));
        }
        const std::uint8_t hasFinal = in.byte();
        if (hasFinal > 1) throw ByteReader::Error("its end has a bad mark");
        if (hasFinal) r.finalHash = in.u64();
        if (!in.atEnd()) throw ByteReader::Error("there is more in it than a replay holds");

        // Every frame, checked now, so a bad one is refused before anything plays.
        FrameReader frames(r.frames);
        // The reader works on r.frames in place, so that string must stay unchanged until the walk
        // ends.
        long n = 0;
        // n is the number of frames reached. Skipping repeats makes a run of a million frames as
        // cheap as a short one, and the loop stops once n passes the stated count.
        while (frames.next()) {
            frames.skipRepeats(r.frameCount);
            n = frames.frame();
            if (n > r.frameCount) break;
        }
        if (n != r.frameCount)
            throw ByteReader::Error("it says it holds " + std::to_string(r.frameCount) +
                                    " frames but holds " + std::to_string(n));
        // Integer division leaves out the unfinished stretch at the end: 1000 frames need 1000 /
        // 120 = 8 checks.
        if (static_cast<long>(r.checks.size()) != r.frameCount / kCheckEvery)
            throw ByteReader::Error("its checks do not match its frames");
    } catch (const ByteReader::Error& e) {
        throw Error(std::string("this replay is damaged: ") + e.what());
    }
    return r;
}

// Drops the last four bytes without looking at them and appends a CRC of the rest; input shorter
// than four bytes counts as an empty body.
std::string Recording::resealed(std::string_view bytes) {
    std::string body(bytes.substr(0, bytes.size() < 4 ? 0 : bytes.size() - 4));
    ByteWriter w;
    w.raw(body);
    w.u32(crc32(body));
    return std::move(w.bytes());
}

// Five characters carry 30 of the magic's 32 bits. The sixth would mix in bits of the byte after
// it, so the test stops there.
bool Recording::looksLikeText(std::string_view value) {
    // "TSRP" in base64 begins so, whatever follows it.
    return value.substr(0, 5) == "VFNSU";
}

std::string Recording::toText() const {
    return toBase64(toBytes());
}

// The key is removed first, because a full link has a # ahead of it and the cut after it would
// otherwise throw the replay away. From "page#replay=VFNS&x=1" the first step leaves "VFNS&x=1"
// and the second "VFNS".
Recording Recording::fromText(std::string_view text) {
    if (auto at = text.find(kLinkKey); at != std::string_view::npos)
        text = text.substr(at + std::string_view(kLinkKey).size());
    // Whatever a chat program put after the link.
    if (auto end = text.find_first_of("&#?"); end != std::string_view::npos) text = text.substr(0, end);
    if (text.find_first_not_of(" \n\r\t") == std::string_view::npos) throw Error("the link holds no replay");
    return fromBytes(fromBase64(text));
}

// Raw bytes are known by the magic; anything else is taken as link text, and fails there if it is
// not.
Recording Recording::fromFileBytes(std::string_view bytes) {
    if (bytes.substr(0, kMagic.size()) == kMagic) return fromBytes(bytes);
    return fromText(bytes);
}

// A stream that fails partway gives the sum up to that point instead of an error.
double Recording::seconds() const {
    double total = 0.0;
    FrameReader frames(this->frames);
    try {
        while (frames.next()) {
            // The frame just read and its repeats share one step: 0.5 s with 3 repeats adds 0.5 *
            // 4 = 2 s.
            const long skipped = frames.skipRepeats(frameCount);
            total += static_cast<double>(frames.dt()) * static_cast<double>(1 + skipped);
        }
    } catch (const ByteReader::Error&) {
    }
    return total;
}

} // namespace engine
