#pragma once

#include <SDL2/SDL_ttf.h>
#include <map>

namespace engine {

/// DejaVu Sans (regular and bold) opened once per pixel size. A missing font file is one clear warning
/// and then no text at all.
class FontCache {
public:
    FontCache();
    ~FontCache();
    FontCache(const FontCache&) = delete;
    FontCache& operator=(const FontCache&) = delete;

    /// The font at `pixels` (clamped to a sane range), or null when it cannot be opened.
    TTF_Font* get(bool bold, int pixels);

    static constexpr const char* kRegular = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    static constexpr const char* kBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

private:
    bool ready_ = false;
    bool warned_[2] = {false, false};
    std::map<int, TTF_Font*> fonts_;
};

} // namespace engine
