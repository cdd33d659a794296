/*
 * Packs bytes with an adaptive binary range coder and unpacks them again. Each byte goes through
 * as eight yes-or-no choices, highest bit first, with odds picked by the previous byte and the
 * bits already seen. Encoder and decoder start from the same Model and adjust it identically after
 * every bit, so no table is stored. A change to the arithmetic on one side has to be made on the
 * other, and makes data already coded unreadable.
 */
#include "engine/replay/StreamCoder.h"

#include <cstdint>
#include <vector>

namespace engine {

namespace {

// The range coder's odds: 11-bit probabilities of a 0, moved a 32nd of the way at each bit.
constexpr int kProbabilityBits = 11;
constexpr std::uint16_t kEven = 1 << (kProbabilityBits - 1);
constexpr int kMoveBits = 5;
// Keeping the range at 2^24 or more leaves at least 2^13 after the shift by kProbabilityBits, so a
// bound never comes out as zero.
constexpr std::uint32_t kTop = 1u << 24;

/// One probability per bit position of a byte (a tree of 255) for each byte before it.
struct Model {
    // Rows of 256 by previous byte; slot 0 of a row is unused, as tree nodes count from 1.
    std::vector<std::uint16_t> odds = std::vector<std::uint16_t>(256 * 256, kEven);
    std::uint16_t* after(unsigned previous) { return &odds[previous * 256]; }
};

class Encoder {
public:
    // A 0 takes the lower part of the range and a 1 the rest. From 1024, a 0 moves the odds to
    // 1056 and a 1 to 992. The rounded-down shift stops them at 31 and 2017, so neither bit ever
    // becomes impossible to code.
    void bit(std::uint16_t& p, unsigned b) {
        const std::uint32_t bound = (range_ >> kProbabilityBits) * p;
        if (b == 0) {
            range_ = bound;
            p = static_cast<std::uint16_t>(p + (((1u << kProbabilityBits) - p) >> kMoveBits));
        } else {
            low_ += bound;
            range_ -= bound;
            p = static_cast<std::uint16_t>(p - (p >> kMoveBits));
        }
        while (range_ < kTop) {
            range_ <<= 8;
            shiftLow();
        }
    }
    std::string finish() {
        // Pushes out the cached byte and the four still in low_. The output is moved away, so an
        // Encoder serves for one stream.
        for (int i = 0; i < 5; ++i)
            shiftLow();
        return std::move(out_);
    }

private:
    // Sends out the top byte of low_ once no carry can change it. A 0xFF is just counted in
    // pending_, since a later carry would ripple through it: held 0x12, 0xFF with a carry go out
    // as 0x13, 0x00.
    void shiftLow() {
        // A carry out of the low 32 bits goes back into the bytes held since the last one below 0xff.
        if (static_cast<std::uint32_t>(low_) < 0xFF000000u || (low_ >> 32) != 0) {
            const auto carry = static_cast<std::uint8_t>(low_ >> 32);
            std::uint8_t held = cache_;
            do {
                out_.push_back(static_cast<char>(static_cast<std::uint8_t>(held + carry)));
                held = 0xFF;
            } while (--pending_ != 0);
            cache_ = static_cast<std::uint8_t>(low_ >> 24);
        }
        ++pending_;
        low_ = (low_ & 0x00FFFFFFu) << 8;
    }

    std::string out_;
    std::uint64_t low_ = 0;
    std::uint32_t range_ = 0xFFFFFFFFu;
    std::uint8_t cache_ = 0;
    std::uint64_t pending_ = 1;
};

class Decoder {
public:
    explicit Decoder(std::string_view in) : in_(in) {
        // The encoder's first byte is its initial empty cache; reading five shifts it out of the
        // 32-bit code.
        for (int i = 0; i < 5; ++i)
            code_ = (code_ << 8) | next();
    }
    unsigned bit(std::uint16_t& p) {
        const std::uint32_t bound = (range_ >> kProbabilityBits) * p;
        unsigned b;
        if (code_ < bound) {
            range_ = bound;
            p = static_cast<std::uint16_t>(p + (((1u << kProbabilityBits) - p) >> kMoveBits));
            b = 0;
        } else {
            code_ -= bound;
            range_ -= bound;
            p = static_cast<std::uint16_t>(p - (p >> kMoveBits));
            b = 1;
        }
        while (range_ < kTop) {
            range_ <<= 8;
            code_ = (code_ << 8) | next();
        }
        return b;
    }

private:
    // Past the end it supplies zeros, so short input still decodes to the full size.
    std::uint32_t next() { return at_ < in_.size() ? static_cast<std::uint8_t>(in_[at_++]) : 0u; }
    std::string_view in_;
    std::size_t at_ = 0;
    std::uint32_t code_ = 0;
    std::uint32_t range_ = 0xFFFFFFFFu;
};

} // namespace

std::string StreamCoder::encode(std::string_view bytes) {
    Model model;
    Encoder e;
    unsigned previous = 0;
    for (char ch : bytes) {
        const auto c = static_cast<unsigned>(static_cast<std::uint8_t>(ch));
        std::uint16_t* odds = model.after(previous);
        // A leading 1 followed by the bits so far names the tree node: 0x41 visits 1, 2, 5, 10,
        // 20, 40, 80 and 160.
        unsigned node = 1;
        for (int i = 7; i >= 0; --i) {
            const unsigned b = (c >> i) & 1u;
            e.bit(odds[node], b);
            node = (node << 1) | b;
        }
        previous = c;
    }
    return e.finish();
}

std::string StreamCoder::decode(std::string_view coded, std::size_t size) {
    Model model;
    Decoder d(coded);
    std::string out;
    out.reserve(size);
    unsigned previous = 0;
    for (std::size_t k = 0; k < size; ++k) {
        std::uint16_t* odds = model.after(previous);
        unsigned node = 1;
        while (node < 256)
            node = (node << 1) | d.bit(odds[node]);
        // After eight bits the leading 1 stands at 256; taking it off leaves the byte, as in 321 -
        // 256 = 65.
        const unsigned c = node - 256;
        out.push_back(static_cast<char>(c));
        previous = c;
    }
    return out;
}

} // namespace engine
