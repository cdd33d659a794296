/*
 * Finds asset files under a list of root folders and loads templates and the scene list from them.
 * Paths are checked as text first and then against the real file system, and loading goes through
 * resolve() for both. Templates and the scene list are cached after the first successful load, so
 * later changes on disk are not picked up by the same Assets object. Bad or unreadable data is
 * reported by throwing DataError.
 */
#include "engine/scene/Assets.h"

#include "engine/core/DataError.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/JsonText.h"
#include "engine/scene/LoadContext.h"
#include "engine/scene/SceneLoader.h"

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace engine {

namespace fs = std::filesystem;

Assets::Assets(std::vector<fs::path> roots) : roots_(std::move(roots)) {}

Assets::~Assets() = default;

// Accepts relative paths with forward slashes and plain parts: "ui/button.json" passes, while
// "/ui", "ui//button" and "../ui" do not.
bool Assets::isSafePath(std::string_view p) {
    if (p.empty() || p.front() == '/' || p.find('\\') != std::string_view::npos ||
        p.find('\0') != std::string_view::npos)
        return false;
    std::size_t start = 0;
    // The bound includes p.size() so that a trailing slash yields one last empty part, which is
    // refused.
    while (start <= p.size()) {
        std::size_t slash = p.find('/', start);
        std::string_view part =
            p.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        if (part.empty() || part == "." || part == "..") return false;
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return true;
}

std::optional<fs::path> Assets::resolve(std::string_view assetPath) const {
    if (!isSafePath(assetPath)) return std::nullopt;
    // Roots are tried in order and the first usable match wins, so an earlier root overrides a
    // later one.
    for (const fs::path& root : roots_) {
        fs::path candidate = root / fs::path(std::string(assetPath));
        std::error_code ec;
        if (!fs::is_regular_file(candidate, ec)) continue;
        // A link inside the assets that points outside them is refused all the same.
        fs::path real = fs::weakly_canonical(candidate, ec);
        fs::path realRoot = fs::weakly_canonical(root, ec);
        auto rel = real.lexically_relative(realRoot);
        // A relative path that begins with ".." leads out of the root; the search then goes on
        // with the next root.
        if (ec || rel.empty() || *rel.begin() == "..") continue;
        return candidate;
    }
    return std::nullopt;
}

std::string Assets::readText(const fs::path& file) {
    // Binary mode keeps the bytes as they are, with no line-ending conversion.
    std::ifstream in(file, std::ios::binary);
    if (!in) throw DataError(file.string() + ": cannot be read");
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The returned object belongs to templates_, so callers must not delete it.
GameObject* Assets::loadTemplate(std::string_view path) {
    if (auto it = templates_.find(path); it != templates_.end()) return it->second.get();
    std::string key(path);
    const std::string shown = JsonText::cut(key);
    auto file = resolve(key + ".json");
    if (!file) throw DataError("template '" + shown + "' not found (no " + shown + ".json under the assets)");
    // loading_ holds the templates now being loaded, outermost first. If A needs B and B needs A,
    // the second request for A finds it here instead of recursing without end. This comes before
    // the depth test so that a loop is reported as one.
    if (std::find(loading_.begin(), loading_.end(), key) != loading_.end())
        throw DataError(file->string() + ": template '" + shown + "' contains itself");
    if (loading_.size() >= kMaxTemplateDepth)
        throw DataError(file->string() + ": template '" + shown + "' is needed by a chain of " +
                        std::to_string(loading_.size()) + " templates, each needing the next (from '" +
                        JsonText::cut(loading_.front()) + "'); templates may stand at most " +
                        std::to_string(kMaxTemplateDepth) + " deep");
    loading_.push_back(key);
    std::unique_ptr<GameObject> root;
    try {
        root = SceneLoader::loadTemplate(*this, file->string(), readText(*file));
    } catch (...) {
        // A key left behind by a failed load would make the next attempt look like a template that
        // contains itself.
        loading_.pop_back();
        throw;
    }
    loading_.pop_back();
    // Taken before the move below, which empties `root`.
    GameObject* raw = root.get();
    templates_.emplace(std::move(key), std::move(root));
    return raw;
}

const std::vector<std::string>& Assets::buildList() {
    if (buildList_) return *buildList_;
    auto file = resolve("scenes/build.json");
    // Having no list is not an error: an empty one is cached and returned.
    if (!file) return buildList_.emplace();
    const std::string text = readText(*file);
    nlohmann::json doc = JsonText::parse(file->string(), text);
    LoadContext ctx(*this, file->string());
    SceneLoader::checkFormat(doc, ctx);
    if (!doc.contains("scenes") || !doc["scenes"].is_array())
        throw DataError(file->string() + ": expected {\"format\": 1, \"scenes\": [names...]}");
    std::vector<std::string> names;
    for (const auto& s : doc["scenes"]) {
        if (!s.is_string() || !isSafePath("scenes/" + s.get<std::string>()))
            throw DataError(file->string() + ": scene names must be texts without '/', found " +
                            JsonText::excerpt(s));
        names.push_back(s.get<std::string>());
    }
    // Kept only once it is known good, so every later call fails the same way as the first.
    return buildList_.emplace(std::move(names));
}

std::optional<fs::path> Assets::sceneFile(std::string_view name) const {
    // Limits names to files directly in the scenes folder; resolve() would accept subfolders.
    if (name.find('/') != std::string_view::npos) return std::nullopt;
    return resolve("scenes/" + std::string(name) + ".json");
}

} // namespace engine
