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

private:
    /// Lays an object entry over `obj` (`merging`: a template instance or a base's root, whose n-th
    /// component of a type and children of a name the entry changes).
    static void overlay(GameObject& obj, const nlohmann::json& entry, LoadContext& ctx, bool merging);
    /// A new object from an entry, a copy of its template when it names one.
    static std::unique_ptr<GameObject> build(const nlohmann::json& entry, LoadContext& ctx);
    /// The roots of a scene document: those of its base first (read recursively, `bases` the chain so
    /// far), then its own objects, each laid over the base's root of the same name or added after them.
    static void buildScene(const nlohmann::json& doc, LoadContext& ctx,
                           std::vector<std::unique_ptr<GameObject>>& roots, std::vector<std::string>& bases);
};

} // namespace engine
