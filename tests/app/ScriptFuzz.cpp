// Feeds arbitrary bytes to the script parser: a bad script must end in Script::Error, never a crash.
#include "app/Script.h"
#include "support/FuzzTarget.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

void parseScript(const std::uint8_t* data, std::size_t size) {
    try {
        app::Script s =
            app::Script::parse(std::string(reinterpret_cast<const char*>(data), size), "fuzz.txt");
        (void)s.lastFrame();
    } catch (const app::Script::Error&) {
    }
}

} // namespace

TOWSMASH_FUZZ_TARGET(ScriptFuzz, parseScript)
