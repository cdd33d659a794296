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

/// Plain SDL2 drawing of what the engine shows this frame, on a software renderer of the same size:
/// every sprite, particle and user-interface image the engine draws as a rotated textured quad
/// (SDL_RenderCopyExF) with a texture of the size the engine rasterises it at, the rope as one strip
/// and every text label as a texture made once. An upright quad reaching far past the screen (the
/// arena's backdrop) is drawn as a careful SDL2 program draws it: only the texels under the screen,
/// as the engine does. The floor a game's draw frame is measured against.
class BareDraw {
public:
    /// Takes the engine's current frame as seen through `display`'s user-interface layout.
    BareDraw(engine::Engine& engine, engine::Display& display, int width, int height);
    ~BareDraw();
    BareDraw(const BareDraw&) = delete;
    BareDraw& operator=(const BareDraw&) = delete;

    /// Clears, draws every quad, strip and text, and presents.
    void draw();
    /// Textured quads drawn per frame (sprites, particles, images), and text labels.
    int quads() const { return static_cast<int>(quads_.size()); }
    int texts() const { return texts_; }

private:
    struct Quad {
        SDL_Texture* texture;
        SDL_FRect dst;
        double angle;
        SDL_Color color;
        /// The texels drawn, when not the whole texture.
        bool part = false;
        SDL_Rect src{0, 0, 0, 0};
    };
    /// Cuts an upright textured quad that reaches far past the screen down to the whole texels under it.
    static void cutToScreen(Quad& q, int width, int height);
    SDL_Texture* rasterise(const std::string& file, int w, int h);
    SDL_Texture* textTexture(const std::string& text, bool bold, int pixels, int& w, int& h);
    /// The SVG's own size in pixels (its width and height).
    std::pair<int, int> naturalSize(const std::string& file);

    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Color background_{0, 0, 0, 255};
    std::vector<Quad> quads_;
    std::vector<SDL_Vertex> strip_;
    std::vector<int> stripIndices_;
    int texts_ = 0;
    std::map<std::tuple<std::string, int, int>, SDL_Texture*> textures_;
    /// The game's fonts, found in its assets as the engine finds them.
    std::string regularFont_, boldFont_;
    std::map<std::string, std::pair<int, int>> sizes_;
};
