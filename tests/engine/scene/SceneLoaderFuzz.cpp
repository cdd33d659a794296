// Feeds arbitrary bytes to the scene and template loader: bad data must end in a DataError, never a
// crash. Templates named by the input are looked up in the game's real assets.
#include "engine/core/DataError.h"
#include "engine/scene/Assets.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneLoader.h"
#include "support/FuzzTarget.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

void loadSceneAndTemplate(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    engine::Assets assets({TOWSMASH_SOURCE_ASSETS});
    try {
        auto roots = engine::SceneLoader::loadScene(assets, "fuzz.json", text);
    } catch (const engine::DataError&) {
    }
    try {
        auto root = engine::SceneLoader::loadTemplate(assets, "fuzz.json", text);
    } catch (const engine::DataError&) {
    }
}

} // namespace

TOWSMASH_FUZZ_TARGET(SceneLoaderFuzz, loadSceneAndTemplate)
