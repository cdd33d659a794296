#pragma once

#include <string>

namespace app {

/// The files a run writes when asked (state dumps, screenshots, rendered sound), checked before the
/// first frame so a typo in a folder name costs nothing.
class OutputFile {
public:
    /// What stops a file being written at `path` ("there is no folder out", "it is a folder", the
    /// system's reason), or "" when it can be. Leaves no trace: a file made to find out is removed.
    static std::string problem(const std::string& path);
};

} // namespace app
