#pragma once

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include <SDL2/SDL.h>

namespace engine {
class Display;
class Engine;
} // namespace engine

/// Plain SDL2 drawing of what the engine shows this frame, on a software renderer of the same size,
/// as a careful SDL2 programmer draws it: everything made ahead (outside the frame) at the size and in
/// the colour it is drawn, so that every copy of the frame is unscaled and untinted. The arena's
/// backdrop is one opaque copy of its part under the screen, laid over the background colour; every
/// sprite is one blended copy of its turn from a pre-rotated atlas (128 turns, each cell trimmed to its
/// visible pixels); every particle one blended copy of a raster of its size and colour; the rope one
/// strip; every interface image and text label one blended copy of a raster of its size and colour.
/// With `drawFloor()` it also draws the copy floor: a clear and one opaque full-screen copy, the least
/// any frame with a full-screen backdrop costs. The baselines a game's draw frame is measured against.
class BareDraw {
public:
    /// Takes the engine's current frame as seen through `display`'s user-interface layout.
    BareDraw(engine::Engine& engine, engine::Display& display, int width, int height);
    ~BareDraw();
    BareDraw(const BareDraw&) = delete;
    BareDraw& operator=(const BareDraw&) = delete;

    /// Draws the frame (the backdrop, or a clear where there is none, then every copy, strip and
    /// text) and presents.
    void draw();
    /// Clears, copies one opaque full-screen texture, and presents.
    void drawFloor();
    /// Writes the last frame drawn as a PNG (to compare it with the engine's by eye).
    bool saveShot(const std::string& path) const;
    /// Copies drawn per frame (sprites, particles, images, texts, the backdrop), and text labels.
    int copies() const { return static_cast<int>(copies_.size()); }
    int texts() const { return texts_; }

private:
    struct Copy {
        SDL_Texture* texture;
        SDL_Rect src;
        SDL_Rect dst;
    };
    /// A plain rectangle of the interface (a panel's backing, a cover).
    struct Fill {
        std::size_t before;
        SDL_Rect rect;
        SDL_Color color;
    };
    /// Every turn of a sprite's raster, in cells of one texture.
    struct Atlas {
        SDL_Texture* texture = nullptr;
        /// Each turn's visible pixels in the texture, and where they sit from the sprite's centre.
        std::vector<SDL_Rect> part;
        std::vector<SDL_Point> offset;
    };
    static constexpr int kTurns = 128;

    /// The SVG rasterised at w x h with its colour and alpha multiplied by `color`; null if it cannot be.
    SDL_Surface* rasterise(const std::string& file, int w, int h, SDL_Color color);
    SDL_Texture* texture(const std::string& file, int w, int h, SDL_Color color);
    const Atlas& atlas(const std::string& file, int w, int h, SDL_Color color);
    /// The part of an upright image drawn on `dst` that lies under the screen, rasterised at screen
    /// scale over the background colour, as an opaque texture the size of the screen.
    SDL_Texture* backdrop(const std::string& file, int nw, int nh, const SDL_FRect& dst);
    /// An opaque texture the size of the screen in the screen's format, from `surface` (consumed).
    SDL_Texture* opaqueTexture(SDL_Surface* surface);
    SDL_Texture* textTexture(const std::string& text, bool bold, int pixels, SDL_Color color, int& w, int& h);
    /// The SVG's own size in pixels (its width and height).
    std::pair<int, int> naturalSize(const std::string& file);
    void copy(SDL_Texture* t, int x, int y);

    int width_, height_;
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Color background_{0, 0, 0, 255};
    SDL_Texture* backdrop_ = nullptr;
    SDL_Texture* floor_ = nullptr;
    std::vector<Copy> copies_;
    std::vector<Fill> fills_;
    /// Where the rope goes among the copies (it sits over the world's sprites).
    std::size_t stripAt_ = 0;
    std::vector<SDL_Vertex> strip_;
    std::vector<int> stripIndices_;
    int texts_ = 0;
    std::vector<SDL_Texture*> owned_;
    std::map<std::tuple<std::string, int, int, Uint32>, SDL_Texture*> textures_;
    std::map<std::tuple<std::string, int, int, Uint32>, Atlas> atlases_;
    /// The game's fonts, found in its assets as the engine finds them.
    std::string regularFont_, boldFont_;
    std::map<std::string, std::pair<int, int>> sizes_;
};
