#pragma once

#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Assets;
class GameObject;
class LoadContext;

/// Builds objects from scene and template JSON (see docs/scene-format.md). Objects come back unbound:
/// the engine adopts them and runs their calls. Bad data throws DataError naming file and place.
class SceneLoader {
public:
    /// The newest data format this build reads.
    static constexpr int kFormat = 1;

    /// A scene document: {"format": 1, "objects": [...]}.
    static std::vector<std::unique_ptr<GameObject>> loadScene(Assets& assets, const std::string& file,
                                                              std::string_view text);
    /// A template document: {"format": 1, "object": {...}}.
    static std::unique_ptr<GameObject> loadTemplate(Assets& assets, const std::string& file,
                                                    std::string_view text);
    /// Fails unless the document is an object whose "format" this build reads (every data file has one).
    static void checkFormat(const nlohmann::json& doc, LoadContext& ctx);
};

} // namespace engine
