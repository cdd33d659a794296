#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace engine {

/// Squeezes a frame stream (FrameWriter) further for files and links: each byte is coded with the odds
/// learnt so far of what follows the byte before it (an adaptive order-1 model, bit by bit) by a range
/// coder. A thumb held on the joystick packs to about a quarter, the autoplay's stick to about two
/// thirds. Integer arithmetic only: every platform codes the same bytes.
class StreamCoder {
public:
    static std::string encode(std::string_view bytes);
    /// Decodes `size` bytes from what encode() made. Never reads outside `coded`: bytes that are not
    /// what encode() made decode to some other bytes of that size, which the frame stream's own checks
    /// then refuse.
    static std::string decode(std::string_view coded, std::size_t size);
};

} // namespace engine
