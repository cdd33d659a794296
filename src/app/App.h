#pragma once

namespace app {

/// The whole program: parses the command line, opens a window or runs headless, loads the start
/// scene and runs frames. Returns the exit code: 0 done, 2 bad arguments or script, 3 bad data.
/// Tests call it in-process with their own arguments.
int runTowSmash(int argc, const char* const* argv);

} // namespace app
