#pragma once

#include <filesystem>
#include <vector>

namespace app {

/// Where the game's own data lives: the asset folders, searched in order, and the folder that holds
/// config/ads.json beside them.
struct GameData {
    std::vector<std::filesystem::path> assetRoots;
    /// The folder whose assets/ is the first root.
    std::filesystem::path home;

    /// An installed game keeps everything (assets, generated sounds, fonts, config/) in one folder at
    /// a fixed place relative to its program, so a package unpacked anywhere still finds it; a program
    /// run from its build folder uses the source tree's assets and the build's generated ones.
    static GameData locate();
};

} // namespace app
