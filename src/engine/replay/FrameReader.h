#pragma once

#include "engine/ads/AdListener.h"
#include "engine/core/Bytes.h"
#include "engine/input/Input.h"
#include "engine/replay/FrameWriter.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

/// Reads a frame stream (FrameWriter) back, one frame at a time, from bytes it does not own. Every
/// value is checked as it is read: a step outside 0..1 s, an input field that is not a finite, sane
/// number, a record that FrameWriter cannot have made, or a stream cut short throws ByteReader::Error,
/// so a damaged or made-up recording is refused instead of being played.
class FrameReader {
public:
    explicit FrameReader(std::string_view stream) : in_(stream) {}

    /// Moves on to the next frame; false at the end of the stream.
    bool next();
    /// Skips up to `frames` frames at once where they repeat the last one (a long run costs nothing);
    /// returns how many were skipped. The frame read last stays the current one.
    long skipRepeats(long frames);

    /// Whether the current frame is the last.
    bool atEnd() const { return repeats_ == 0 && in_.atEnd(); }
    /// The current frame: its real seconds, its input, the program's clicks, the outcome of its ad.
    float dt() const { return dt_; }
    const Input& input() const { return input_; }
    const std::vector<ProgramClick>& clicks() const { return clicks_; }
    std::optional<ShowResult> ad() const { return ad_; }
    /// Frames read so far (the current one is frame number frame()).
    long frame() const { return frame_; }

private:
    ByteReader in_;
    Input input_;
    /// The input of the frame before the current one (the same as the current when it repeated it).
    Input earlier_;
    bool earlierIsBefore_ = true;
    float dt_ = 0.0f;
    long repeats_ = 0;
    long frame_ = 0;
    std::vector<ProgramClick> clicks_;
    std::optional<ShowResult> ad_;
};

} // namespace engine
