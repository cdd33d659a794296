#pragma once

#include <SDL2/SDL.h>
#include <memory>
#include <string>

namespace engine {

/// A text label rendered once (white and tinted when drawn, or in its colour) and kept on its Text
/// component until the text, the size, the weight, the alignment or that colour changes.
struct TextTexture {
    SDL_Texture* texture = nullptr;
    int w = 0;
    int h = 0;
    std::string text;
    int pixels = 0;
    bool bold = false;
    int align = 0;
    /// The colour it was rendered in, 0xRRGGBB (white when tinted at drawing).
    Uint32 ink = 0xffffff;
    /// Alive while the renderer that made the texture is.
    std::weak_ptr<int> renderer;

    TextTexture() = default;
    TextTexture(const TextTexture&) = delete;
    TextTexture& operator=(const TextTexture&) = delete;
    ~TextTexture() {
        // A renderer that is gone took its textures with it.
        if (texture && !renderer.expired()) SDL_DestroyTexture(texture);
    }
};

} // namespace engine
