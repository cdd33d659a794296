#include "app/GameData.h"

#include <system_error>

namespace app {

namespace fs = std::filesystem;

GameData GameData::locate() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        // TOWSMASH_DATA_FROM_PROGRAM is the install's data folder relative to its program folder
        // ("../share/games/towsmash" for /usr/games/towsmash).
        fs::path installed = (exe.parent_path() / TOWSMASH_DATA_FROM_PROGRAM).lexically_normal();
        if (fs::is_directory(installed / "assets", ec)) return {{installed / "assets"}, installed};
    }
    fs::path source = TOWSMASH_SOURCE_ASSETS;
    return {{source, TOWSMASH_GENERATED_ASSETS}, source.parent_path()};
}

} // namespace app
