#pragma once

#include <SDL2/SDL_ttf.h>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

/// DejaVu Sans (regular and bold), shipped with the game's assets and opened once per pixel size. A
/// missing or unreadable font file is one clear warning naming it and then no text in that font.
class FontCache {
public:
    /// Finds the file of an asset path, or nothing (the renderer asks the engine's assets).
    using Lookup = std::function<std::optional<std::filesystem::path>(std::string_view assetPath)>;

    explicit FontCache(Lookup lookup);
    ~FontCache();
    FontCache(const FontCache&) = delete;
    FontCache& operator=(const FontCache&) = delete;

    /// The font at `pixels` (clamped to a sane range), or null when it cannot be opened.
    TTF_Font* get(bool bold, int pixels);

    /// The asset paths of the two fonts.
    static constexpr const char* kRegular = "fonts/DejaVuSans.ttf";
    static constexpr const char* kBold = "fonts/DejaVuSans-Bold.ttf";

private:
    Lookup lookup_;
    bool ready_ = false;
    /// Per style (regular, bold): the file once looked up, "" when there is none or it is unusable.
    std::optional<std::string> files_[2];
    std::map<int, TTF_Font*> fonts_;
};

} // namespace engine
