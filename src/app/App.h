#pragma once

#include <functional>

namespace engine {
class Engine;
}

namespace app {

/// Runs the program's frames for a host that owns the loop (the browser): calls `step` once per frame
/// until it returns false, then `finish`, whose result is the exit code.
using FrameDriver = int (*)(engine::Engine& engine, std::function<bool()> step, std::function<int()> finish);

/// The whole program: parses the command line, opens a window or runs headless, loads the start
/// scene and runs frames, in a loop of its own or through `drive`. Returns the exit code: 0 done, 2 bad
/// arguments or script, 3 bad data. Tests call it in-process with their own arguments.
int runTowSmash(int argc, const char* const* argv, FrameDriver drive = nullptr);

} // namespace app
