#pragma once

#include <SDL2/SDL.h>
#include <string>
#include <vector>

namespace engine {

/// One sprite file as the renderer keeps it: its bytes (an SVG is rasterised again at new sizes), its
/// natural size and the textures made from it so far.
struct SpriteSource {
    std::string path;
    /// Not found or unreadable: drawn as nothing (the warning was given once).
    bool missing = false;
    bool vector = false;
    std::string data;
    /// The file's own size in pixels (an SVG's width and height, a PNG's raster).
    float width = 0.0f;
    float height = 0.0f;

    struct Raster {
        SDL_Texture* texture = nullptr;
        int w = 0;
        int h = 0;
        unsigned lastUsed = 0;
    };
    std::vector<Raster> rasters;
};

} // namespace engine
