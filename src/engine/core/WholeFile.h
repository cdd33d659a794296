#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace engine {

/// Files written whole or not at all: the bytes go to a file beside the target first, which is then
/// renamed over it, so a reader never finds a file cut short (a replay, a screenshot, a recording) and
/// a failed write leaves what was there before.
class WholeFile {
public:
    /// Writes `bytes` to `path`, in a folder that must exist. "" when done, else why not (and nothing
    /// is left of the attempt).
    static std::string write(const std::filesystem::path& path, std::string_view bytes);
};

} // namespace engine
