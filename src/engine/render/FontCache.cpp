/*
 * Opens fonts on first request and keeps them by style and pixel size until the cache is
 * destroyed; callers do not own what they get. Failures are remembered too, so the same request is
 * not tried twice.
 */
#include "engine/render/FontCache.h"

#include "engine/core/Log.h"

#include <algorithm>

namespace engine {

FontCache::FontCache(Lookup lookup) : lookup_(std::move(lookup)) {
    ready_ = TTF_Init() == 0;
    if (!ready_)
        logWarning(std::string("the text renderer could not start (") + TTF_GetError() +
                   "); no text is drawn");
}

// The fonts must be closed before TTF_Quit.
FontCache::~FontCache() {
    for (auto& [key, font] : fonts_)
        if (font) TTF_CloseFont(font);
    if (ready_) TTF_Quit();
}

TTF_Font* FontCache::get(bool bold, int pixels) {
    if (!ready_) return nullptr;
    pixels = std::clamp(pixels, 4, 512);
    // Style and size share one integer: 24 pixels is 48 in regular and 49 in bold.
    int key = pixels * 2 + (bold ? 1 : 0);
    if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
    const char* asset = bold ? kBold : kRegular;
    std::optional<std::string>& file = files_[bold ? 1 : 0];
    if (!file) {
        auto found = lookup_ ? lookup_(asset) : std::nullopt;
        file = found ? found->string() : "";
        if (!found)
            logWarning(std::string("font ") + asset + " is not in the assets; text in it is not drawn");
    }
    TTF_Font* font = file->empty() ? nullptr : TTF_OpenFont(file->c_str(), pixels);
    if (!font && !file->empty()) {
        // A file that will not open at one size will not at another: one warning, then no more tries.
        logWarning("font " + *file + " could not be opened (" + TTF_GetError() +
                   "); text in it is not drawn");
        // Sizes opened earlier stay in `fonts_` and are still returned.
        file->clear();
    }
    fonts_[key] = font;
    return font;
}

} // namespace engine
