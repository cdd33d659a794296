/*
 * Loads an image and converts it to one fixed 32-bit layout, so pixels are unpacked in a single
 * way. A failed load or conversion leaves the surface null, so check ok() before reading size or
 * pixels.
 */
#include "support/Shot.h"

#include <SDL2/SDL_image.h>
#include <cstdlib>

namespace testsupport {

Shot::Shot(const std::string& path) {
    if (SDL_Surface* raw = IMG_Load(path.c_str())) {
        s_ = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(raw);
    }
}

Shot::~Shot() {
    if (s_) SDL_FreeSurface(s_);
}

SDL_Color Shot::at(int x, int y) const {
    // The pitch is in bytes and may include padding, so a row is pitch / 4 pixels apart, not w().
    Uint32 p = static_cast<const Uint32*>(s_->pixels)[y * (s_->pitch / 4) + x];
    return {static_cast<Uint8>(p >> 16), static_cast<Uint8>(p >> 8), static_cast<Uint8>(p), 255};
}

int Shot::countUnlike(int x0, int y0, int x1, int y1, SDL_Color c) const {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            SDL_Color p = at(x, y);
            // The three channel differences are summed: 20 off in each gives 60 and still counts
            // as alike, 61 does not.
            if (std::abs(p.r - c.r) + std::abs(p.g - c.g) + std::abs(p.b - c.b) > 60) ++n;
        }
    return n;
}

} // namespace testsupport
