/*
 * Opens fonts on demand through SDL_ttf and keeps each one, or its failure, per weight and pixel
 * size.
 */
#include "platform/FontCache.h"

#include "platform/Log.h"

#include <algorithm>

namespace engine {

FontCache::FontCache() {
    ready_ = TTF_Init() == 0;
    if (!ready_)
        logWarning(std::string("the text renderer could not start (") + TTF_GetError() +
                   "); no text is drawn");
}

FontCache::~FontCache() {
    // Fonts must be closed while SDL_ttf is still running, so this comes before TTF_Quit().
    for (auto& [key, font] : fonts_)
        if (font) TTF_CloseFont(font);
    if (ready_) TTF_Quit();
}

TTF_Font* FontCache::get(bool bold, int pixels) {
    if (!ready_) return nullptr;
    pixels = std::clamp(pixels, 4, 512);
    // Packs size and weight into one number: 16 pixels gives 32 for regular and 33 for bold.
    // Clamping first lets sizes 600 and 512 share an entry.
    int key = pixels * 2 + (bold ? 1 : 0);
    if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
    const char* file = bold ? kBold : kRegular;
    TTF_Font* font = TTF_OpenFont(file, pixels);
    if (!font && !warned_[bold ? 1 : 0]) {
        warned_[bold ? 1 : 0] = true;
        logWarning(std::string("font ") + file + " could not be opened (" + TTF_GetError() +
                   "); text in it is not drawn (install fonts-dejavu-core)");
    }
    // Null is stored as well, so a failed size is not tried again.
    fonts_[key] = font;
    return font;
}

} // namespace engine
