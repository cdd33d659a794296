/*
 * Turns a frame stream back into frames. next() takes one record and leaves its step, input,
 * clicks and ad outcome in the fields until the next call; a run record is instead counted down
 * through repeats_ without touching the stream. Step and input carry over from frame to frame,
 * while clicks and outcome start empty. earlierIsBefore_ has to change in step with the one in
 * FrameWriter, or the input changes decode against the wrong base.
 */
#include "engine/replay/FrameReader.h"

#include "engine/input/InputCodec.h"

#include <cmath>

namespace engine {

namespace {
/// More frames than this in one stream (twelve days at 60 a second) is no run of this game.
constexpr std::uint64_t kMaxRun = std::uint64_t{1} << 26;
/// Object paths are short; a frame clicks a few buttons at most.
constexpr std::size_t kMaxPath = 1024;
constexpr std::uint64_t kMaxClicks = 64;
} // namespace

bool FrameReader::next() {
    clicks_.clear();
    ad_.reset();
    if (repeats_ > 0) {
        --repeats_;
        ++frame_;
        earlierIsBefore_ = true;
        return true;
    }
    if (in_.atEnd()) return false;
    const std::uint8_t op = in_.byte();
    if (op == 0) {
        if (frame_ == 0) throw ByteReader::Error("it repeats a frame before the first");
        const std::uint64_t n = in_.varint(kMaxRun, "a run of");
        if (n == 0) throw ByteReader::Error("it has a run of no frames");
        // This call already delivers the first frame of the run: a count of 5 leaves 4 in
        // repeats_.
        repeats_ = static_cast<long>(n) - 1;
        ++frame_;
        earlierIsBefore_ = true;
        return true;
    }
    if (op > 15) throw ByteReader::Error("a frame in it has a bad mark");
    if (op & 1) {
        dt_ = in_.f32();
        // Written as a negated range so that NaN, which fails both comparisons, is refused too.
        if (!(dt_ >= 0.0f && dt_ <= 1.0f))
            throw ByteReader::Error("a frame in it lasts " + std::to_string(dt_) + " s");
    } else if (frame_ == 0) {
        throw ByteReader::Error("its first frame has no time step");
    }
    if (op & 2) {
        Input last = input_;
        InputCodec::read(in_, input_, earlierIsBefore_ ? last : earlier_);
        earlier_ = std::move(last);
        earlierIsBefore_ = false;
        if (std::string why = InputCodec::problem(input_); !why.empty()) throw ByteReader::Error(why);
    } else {
        earlierIsBefore_ = true;
    }
    if (op & 4) {
        const std::uint64_t n = in_.varint(kMaxClicks, "a count of clicks");
        for (std::uint64_t i = 0; i < n; ++i) {
            const std::uint8_t when = in_.byte();
            if (when > 1) throw ByteReader::Error("a click in it has a bad mark");
            std::string path = in_.text(kMaxPath);
            if (path.empty() || path[0] != '/')
                throw ByteReader::Error("a click in it is not on an object's path");
            clicks_.push_back({std::move(path), when == 1});
        }
    }
    if (op & 8) {
        const std::uint8_t r = in_.byte();
        if (r > 2) throw ByteReader::Error("an ad in it ended in no known way");
        ad_ = r == 2 ? ShowResult::Finished : r == 1 ? ShowResult::Skipped : ShowResult::Failed;
    }
    ++frame_;
    return true;
}

// Clicks and outcome are cleared once anything is skipped, so the caller must use those of the
// current frame first. With 4 repeats left, asking for 10 skips 4.
long FrameReader::skipRepeats(long frames) {
    const long n = frames < repeats_ ? frames : repeats_;
    if (n <= 0) return 0;
    clicks_.clear();
    ad_.reset();
    earlierIsBefore_ = true;
    repeats_ -= n;
    frame_ += n;
    return n;
}

} // namespace engine
