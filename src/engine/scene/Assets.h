#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class GameObject;

/// The game's data files. Asset paths are relative, use "/" and never leave the asset roots: a path
/// with "..", a leading "/" or a "\" is refused like a missing file.
class Assets {
public:
    explicit Assets(std::vector<std::filesystem::path> roots);
    ~Assets();

    /// The file for an asset path, searched in the roots in order, or nothing.
    std::optional<std::filesystem::path> resolve(std::string_view assetPath) const;
    /// Whether the asset path is well-formed and stays inside the roots.
    static bool isSafePath(std::string_view assetPath);
    /// The text of a file; throws DataError naming it when it cannot be read.
    static std::string readText(const std::filesystem::path& file);

    /// How many templates may stand on each other, each one's data naming the next (a field or an
    /// instance). The shipped data goes 2 deep; a long chain would only overflow the stack.
    static constexpr std::size_t kMaxTemplateDepth = 16;

    /// The template at "<path>.json", loaded once and shared; throws DataError when it is missing or bad.
    GameObject* loadTemplate(std::string_view path);

    /// The scene list of scenes/build.json: index -> scene name.
    const std::vector<std::string>& buildList();
    /// The file of a scene by name: scenes/<name>.json.
    std::optional<std::filesystem::path> sceneFile(std::string_view name) const;

    const std::vector<std::filesystem::path>& roots() const { return roots_; }

private:
    std::vector<std::filesystem::path> roots_;
    std::map<std::string, std::unique_ptr<GameObject>, std::less<>> templates_;
    std::vector<std::string> loading_;
    std::optional<std::vector<std::string>> buildList_;
};

} // namespace engine
