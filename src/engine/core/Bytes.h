#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace engine {

/// Appends numbers and texts to a byte string in a compact, platform-independent form: unsigned
/// varints (7 bits a byte, low first), zigzag varints for signed values, fixed-width little-endian
/// words for raw bits. What ByteReader reads back.
class ByteWriter {
public:
    void byte(std::uint8_t b) { bytes_.push_back(static_cast<char>(b)); }
    void varint(std::uint64_t v) {
        while (v >= 0x80) {
            byte(static_cast<std::uint8_t>(v | 0x80));
            v >>= 7;
        }
        byte(static_cast<std::uint8_t>(v));
    }
    void signedVarint(std::int64_t v) { varint(zigzag(v)); }
    void u32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            byte(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    void u64(std::uint64_t v) {
        for (int i = 0; i < 8; ++i)
            byte(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    /// The float's own bits (a -0, a NaN's payload and all).
    void f32(float v);
    void f64(double v);
    /// A length, then the bytes.
    void text(std::string_view s) {
        varint(s.size());
        bytes_.append(s);
    }
    void raw(std::string_view s) { bytes_.append(s); }

    std::string& bytes() { return bytes_; }
    const std::string& bytes() const { return bytes_; }
    std::size_t size() const { return bytes_.size(); }

    static std::uint64_t zigzag(std::int64_t v) {
        return (static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63);
    }
    static std::int64_t unzigzag(std::uint64_t v) {
        return static_cast<std::int64_t>(v >> 1) ^ -static_cast<std::int64_t>(v & 1);
    }

private:
    std::string bytes_;
};

/// Reads what ByteWriter wrote from a span of bytes it does not own. Every read past the end, every
/// varint longer than ten bytes and every text longer than what is left throws Error: a damaged or
/// cut-short input ends in a message, never in a read outside it.
class ByteReader {
public:
    class Error : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    explicit ByteReader(std::string_view bytes) : bytes_(bytes) {}

    std::uint8_t byte() {
        if (at_ >= bytes_.size()) throw Error("it ends too soon");
        return static_cast<std::uint8_t>(bytes_[at_++]);
    }
    std::uint64_t varint();
    std::int64_t signedVarint() { return ByteWriter::unzigzag(varint()); }
    /// A varint that must not exceed `limit` (a count, an index); `what` names it in the message.
    std::uint64_t varint(std::uint64_t limit, const char* what);
    std::uint32_t u32();
    std::uint64_t u64();
    float f32();
    double f64();
    /// A text of at most `limit` bytes.
    std::string text(std::size_t limit = 1u << 20);
    std::string_view raw(std::size_t n);

    std::size_t left() const { return bytes_.size() - at_; }
    std::size_t offset() const { return at_; }
    bool atEnd() const { return at_ == bytes_.size(); }

private:
    std::string_view bytes_;
    std::size_t at_ = 0;
};

} // namespace engine
