// Feeds arbitrary bytes to the replay reader, as a file's bytes and as a link's text: a recording that
// cannot be one must end in Recording::Error, never a crash, and one that reads must read back the
// same after writing. Inputs that begin as a recording get their check made anew too, so mutations
// reach every field behind it.
#include "engine/replay/FrameReader.h"
#include "engine/replay/Recording.h"
#include "support/FuzzTarget.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void readOne(std::string_view bytes) {
    try {
        const engine::Recording r = engine::Recording::fromFileBytes(bytes);
        (void)r.problem();
        (void)r.seconds();
        engine::FrameReader frames(r.frames);
        while (frames.next())
            frames.skipRepeats(r.frameCount);
        const std::string written = r.toBytes();
        if (engine::Recording::fromBytes(written).toBytes() != written) std::abort();
        if (engine::Recording::fromText(r.toText()).toBytes() != written) std::abort();
    } catch (const engine::Recording::Error&) {
    }
}

void readRecording(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    readOne(bytes);
    if (bytes.substr(0, 4) == "TSRP") readOne(engine::Recording::resealed(bytes));
}

} // namespace

TOWSMASH_FUZZ_TARGET(RecordingFuzz, readRecording)
