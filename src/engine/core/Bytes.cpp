/*
 * Moves floats and doubles in and out of a byte string as raw bits, and decodes varints,
 * little-endian words and texts. Every read goes through byte() or raw(), which check the end
 * before moving the position, so input that is cut short throws Error.
 */
#include "engine/core/Bytes.h"

#include <cstring>

namespace engine {

void ByteWriter::f32(float v) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    u32(bits);
}

void ByteWriter::f64(double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    u64(bits);
}

std::uint64_t ByteReader::varint() {
    std::uint64_t v = 0;
    // Each byte adds seven bits, low ones first, until one has its top bit clear: AC 02 gives 0x2C
    // + (2 << 7) = 300. The shifts run from 0 to 63, so a tenth byte that still asks for more
    // throws.
    for (int shift = 0; shift < 64; shift += 7) {
        const std::uint8_t b = byte();
        v |= static_cast<std::uint64_t>(b & 0x7F) << shift;
        if (!(b & 0x80)) return v;
    }
    throw Error("a number in it is too long");
}

std::uint64_t ByteReader::varint(std::uint64_t limit, const char* what) {
    const std::uint64_t v = varint();
    if (v > limit) throw Error(std::string(what) + " " + std::to_string(v) + " is out of range");
    return v;
}

std::uint32_t ByteReader::u32() {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= static_cast<std::uint32_t>(byte()) << (8 * i);
    return v;
}

std::uint64_t ByteReader::u64() {
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v |= static_cast<std::uint64_t>(byte()) << (8 * i);
    return v;
}

float ByteReader::f32() {
    const std::uint32_t bits = u32();
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

double ByteReader::f64() {
    const std::uint64_t bits = u64();
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

std::string ByteReader::text(std::size_t limit) {
    const std::uint64_t n = varint();
    // Compared as 64 bits, before the cast could cut a huge length down to a small one.
    if (n > limit || n > left()) throw Error(n > left() ? "it ends too soon" : "a text in it is too long");
    return std::string(raw(static_cast<std::size_t>(n)));
}

std::string_view ByteReader::raw(std::size_t n) {
    if (n > left()) throw Error("it ends too soon");
    // The view points into the caller's bytes and lasts only as long as they do.
    std::string_view s = bytes_.substr(at_, n);
    at_ += n;
    return s;
}

} // namespace engine
