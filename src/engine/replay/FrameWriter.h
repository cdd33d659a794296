#pragma once

#include "engine/ads/AdListener.h"
#include "engine/core/Bytes.h"
#include "engine/input/Input.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace engine {

/// A button the program clicked by itself, beside the input: its object's path, and whether the click
/// came between frames, before the frame it is kept with (a script's), rather than within it (the
/// autoplay's).
struct ProgramClick {
    std::string path;
    bool beforeFrame = false;
};

/// One frame as a recording keeps it.
struct RecordedFrame {
    float dt = 0.0f;
    Input input;
    std::vector<ProgramClick> clicks;
    std::optional<ShowResult> ad;
};

/// Packs a run's frames, one after the other, into the frame stream of a recording (FrameReader reads
/// it). A frame is its time step, its input, the buttons the program clicked by itself in it (a
/// script's "click", the autoplay's presses) and how an ad shown in it ended; a frame just like the one
/// before (the common case: the same step, nobody touching anything new) only adds to a count.
///
/// The stream: records one after the other. A record starts with a byte: 0 is a run of frames like the
/// last (a varint count follows); otherwise its bits say what follows, in this order: 1 the step (a
/// float), 2 the input's changes (InputCodec), 4 the clicks (a count, then for each a byte, 1 when
/// it came before the frame, and the object's path), 8 the ad's
/// outcome (a byte: 0 failed, 1 skipped, 2 finished).
class FrameWriter {
public:
    /// A frame of `dt` real seconds with this input and these clicks, in order.
    void add(float dt, const Input& input, const std::vector<ProgramClick>& clicks);
    /// The ad shown in the last frame added ended so. A second outcome for the same frame is ignored.
    void setLastOutcome(ShowResult result);
    /// Frames added so far.
    long frames() const { return count_; }
    /// The stream of every frame added so far (the writer goes on from where it is).
    std::string stream() const;
    /// Bytes held (the stream, with a few for the count still open).
    std::size_t size() const { return out_.size() + (repeats_ ? 4 : 0); }

private:
    void flushRun();

    ByteWriter out_;
    /// The last frame's input and the one before it (the same as the last when that repeated it).
    Input before_;
    Input earlier_;
    bool earlierIsBefore_ = true;
    float dt_ = 0.0f;
    long count_ = 0;
    long repeats_ = 0;
    /// Where the last frame's own record starts when it ends the stream; npos when the last frame is
    /// in the run still open, or has an outcome already.
    std::size_t last_ = npos;
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);
};

} // namespace engine
