#pragma once

// A fuzz target's entry point is written once. In the fuzz build (TOWSMASH_FUZZ_MAIN) it becomes
// libFuzzer's LLVMFuzzerTestOneInput; in the test program it is registered by name, so the committed
// regression inputs of tests/fuzz/<target>/regressions/ replay through the very same function in the
// optimised and the sanitizer builds.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

namespace testsupport {

/// Runs one input; anything but a clean return (a crash, an abort, an escaping exception) is a finding.
using FuzzEntry = void (*)(const std::uint8_t* data, std::size_t size);

/// The fuzz targets linked into this program, by name.
inline std::map<std::string, FuzzEntry>& fuzzTargets() {
    static std::map<std::string, FuzzEntry> targets;
    return targets;
}

struct FuzzTargetRegistration {
    FuzzTargetRegistration(const char* name, FuzzEntry entry) { fuzzTargets()[name] = entry; }
};

} // namespace testsupport

#if defined(TOWSMASH_FUZZ_MAIN)
#define TOWSMASH_FUZZ_TARGET(name, entry)                                                                    \
    extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {                      \
        entry(data, size);                                                                                   \
        return 0;                                                                                            \
    }
#else
#define TOWSMASH_FUZZ_TARGET(name, entry)                                                                    \
    [[maybe_unused]] static const ::testsupport::FuzzTargetRegistration name##Registration(#name, entry);
#endif
