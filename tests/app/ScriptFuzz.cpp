// Feeds arbitrary bytes to the script parser: a bad script must end in Script::Error, never a crash.
#include "app/Script.h"

#include <cstddef>
#include <cstdint>
#include <string>

using namespace app;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        Script s = Script::parse(std::string(reinterpret_cast<const char*>(data), size), "fuzz.txt");
        (void)s.lastFrame();
    } catch (const Script::Error&) {
    }
    return 0;
}
