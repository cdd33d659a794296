/*
 * Packs frames into out_, holding back the run still open. add() compares a frame with the last
 * one and either raises repeats_ or closes the run and writes a record of what changed.
 * setLastOutcome() then patches the last frame's record in place, so it has to be called before
 * the next add().
 */
#include "engine/replay/FrameWriter.h"

#include "engine/input/InputCodec.h"

#include <cstring>

namespace engine {

namespace {
// Compares bits rather than values, so 0.0 and -0.0 differ and a NaN can equal itself.
bool sameBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

std::uint8_t outcomeCode(ShowResult r) {
    return r == ShowResult::Finished ? 2 : r == ShowResult::Skipped ? 1 : 0;
}
} // namespace

void FrameWriter::flushRun() {
    if (repeats_ == 0) return;
    out_.byte(0);
    out_.varint(static_cast<std::uint64_t>(repeats_));
    repeats_ = 0;
}

void FrameWriter::add(float dt, const Input& input, const std::vector<ProgramClick>& clicks) {
    const bool sameDt = count_ > 0 && sameBits(dt, dt_);
    const bool sameInput = InputCodec::same(input, before_);
    ++count_;
    if (sameDt && sameInput && clicks.empty()) {
        ++repeats_;
        last_ = npos;
        earlierIsBefore_ = true;
        return;
    }
    flushRun();
    last_ = out_.size();
    out_.byte(static_cast<std::uint8_t>((sameDt ? 0 : 1) | (sameInput ? 0 : 2) | (clicks.empty() ? 0 : 4)));
    if (!sameDt) {
        out_.f32(dt);
        dt_ = dt;
    }
    if (!sameInput) {
        InputCodec::write(out_, input, before_, earlierIsBefore_ ? before_ : earlier_);
        std::swap(earlier_, before_);
        before_ = input;
        earlierIsBefore_ = false;
    } else {
        earlierIsBefore_ = true;
    }
    if (!clicks.empty()) {
        out_.varint(clicks.size());
        for (const auto& click : clicks) {
            out_.byte(click.beforeFrame ? 1 : 0);
            out_.text(click.path);
        }
    }
}

void FrameWriter::setLastOutcome(ShowResult result) {
    if (count_ == 0) return;
    if (last_ == npos) {
        // The last frame is the end of the open run: it becomes a record of its own.
        if (repeats_ == 0) return;
        // A run of 5 is written as 4, and the fifth frame gets a mark of 0, which becomes 8 below.
        // A run of 1 writes no run record at all.
        --repeats_;
        flushRun();
        last_ = out_.size();
        out_.byte(0);
    }
    out_.bytes()[last_] = static_cast<char>(static_cast<std::uint8_t>(out_.bytes()[last_]) | 8);
    out_.byte(outcomeCode(result));
    last_ = npos;
}

// The open run is closed in a copy, so it can still grow afterwards.
std::string FrameWriter::stream() const {
    if (repeats_ == 0) return out_.bytes();
    ByteWriter tail;
    tail.byte(0);
    tail.varint(static_cast<std::uint64_t>(repeats_));
    return out_.bytes() + tail.bytes();
}

} // namespace engine
