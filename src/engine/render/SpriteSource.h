#pragma once

#include "engine/render/RasterWorker.h"

#include <SDL2/SDL.h>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace engine {

/// One sprite file as the renderer keeps it: its bytes (an SVG is rasterised again at new sizes), its
/// natural size and the textures made from it so far.
struct SpriteSource {
    /// A raster's colour (0xAARRGGBB) when it is drawn as made: no tint baked in.
    static constexpr Uint32 kPlain = 0xffffffffu;

    std::string path;
    /// Not found or unreadable: drawn as nothing (the warning was given once).
    bool missing = false;
    bool vector = false;
    /// The file's bytes (an SVG's, shared with the jobs that rasterise it).
    std::shared_ptr<const std::string> data;
    /// The file's own size in pixels (an SVG's width and height, a PNG's raster).
    float width = 0.0f;
    float height = 0.0f;

    struct Raster {
        SDL_Texture* texture = nullptr;
        int w = 0;
        int h = 0;
        unsigned lastUsed = 0;
        /// The frame it was first drawn in.
        unsigned made = 0;
        /// Draws in the renderer's frame `drawnIn`.
        unsigned drawnIn = 0;
        int draws = 0;
        /// Every texel opaque: drawn as a plain copy, without blending.
        bool opaque = false;
        /// The colour baked into it (0xAARRGGBB): kPlain for the image as drawn, else its texels
        /// already multiplied by this colour, to be drawn without a tint (see SpriteCache::raster).
        Uint32 tint = kPlain;
        /// The tints a plain raster was drawn in lately, and since and until which frame.
        struct Seen {
            Uint32 tint = kPlain;
            unsigned since = 0, last = 0;
        };
        Seen seen[4];
        /// The raster turned `turns` times round in one texture (see RasterWorker::Job::turns), so a
        /// turned copy on the software renderer is a plain copy of one turn's visible pixels; null
        /// until made. `cell` is the side of the square every turn fits in, `pieces` where each turn's
        /// visible pixels are (shared: a batch waiting to be drawn keeps them while the raster goes).
        SDL_Texture* atlas = nullptr;
        int turns = 0;
        int cell = 0;
        std::shared_ptr<const std::vector<RasterWorker::Piece>> pieces;
        std::size_t atlasBytes = 0;
        std::uint64_t makingAtlas = 0;
    };
    std::vector<Raster> rasters;

    /// The image as a particle looks over its life, each step at its size and in its colour, packed in
    /// one texture (see RasterWorker::Job::steps), so that on the software renderer each particle is
    /// a plain copy of the step nearest its age: neither scaled nor tinted.
    struct Strip {
        /// What it is for: the sides at birth and at death (quarter pixels) and the colours then
        /// (0xAARRGGBB).
        int from4 = 0, to4 = 0;
        Uint32 fromColor = 0, toColor = 0;
        /// Each step's side in pixels, and where its visible pixels lie in `texture`.
        std::vector<int> sides;
        std::vector<RasterWorker::Piece> pieces;
        /// Null until made.
        SDL_Texture* texture = nullptr;
        std::size_t bytes = 0;
        std::uint64_t making = 0;
        /// The frame it was first wanted in, and last drawn in.
        unsigned since = 0, lastUsed = 0;
    };
    std::vector<Strip> strips;
    /// The size of the raster being made off the main thread, if any (0 x 0: none), and its job.
    int makingW = 0, makingH = 0;
    std::uint64_t making = 0;

    /// A large image drawn at screen scale in square tiles (see SpriteCache::tiles).
    struct Tiles {
        /// The whole image's size in pixels at this scale, and a tile's side.
        int w = 0, h = 0;
        int side = 256;
        /// The colour its tiles are tinted with (0xRRGGBB): a tinted copy blends several times slower
        /// than a plain one on the software renderer, so the tint is baked in.
        Uint32 tint = 0xffffff;
        /// What is drawn of a tile, in its pixels: an opaque part is copied from the tile's texture
        /// without blending, a translucent one blended from its own texture (or the tile's, when
        /// that has alpha). A tile's wholly transparent blocks are in no part.
        struct Part {
            SDL_Rect rect{0, 0, 0, 0};
            /// Null: the tile's texture.
            SDL_Texture* texture = nullptr;
            bool opaque = false;
            /// Every texel of it opaque and of one colour (0xAARRGGBB): filled with that colour, no
            /// texture held (the flat lawn between the arena's rings and stripes is most of its tiles).
            bool solid = false;
            Uint32 color = 0;
        };
        /// Tiles by column and row, once asked for; `made` once its raster is in.
        struct Tile {
            /// The tile's pixels. On the software renderer a tile with opaque parts has them in the
            /// screen's own format, without alpha: copied as they are, and blended by one alpha,
            /// several times faster than texel by texel, while the image fades.
            SDL_Texture* texture = nullptr;
            std::vector<Part> parts;
            std::uint64_t making = 0;
            bool made = false;
            unsigned lastUsed = 0;
            /// Bytes of its textures.
            std::size_t bytes = 0;
        };
        std::map<std::pair<int, int>, Tile> tiles;
        /// The drawings that show it or are having it made (see Drawing): it goes with the last.
        int users = 0;
    };
    /// The tile sets made of the image, one for each size and colour some drawing of it wants. Two
    /// drawings of one size and colour (a row of like cards) share theirs.
    std::vector<std::unique_ptr<Tiles>> sets;
    /// The coarse sets of the whole image at a fixed size, one for each colour it is drawn in, drawn
    /// scaled where a drawing's own set has no tile yet.
    std::vector<std::unique_ptr<Tiles>> coarse;
    /// One component's drawing of the image in tiles: the set it draws (complete where it has been
    /// seen) and the one being made at a new scale. Each drawing keeps its own, so that several of one
    /// image in other colours or sizes in the same frame (buttons of one picture, tinted) never take
    /// each other's tiles away.
    struct Drawing {
        /// The component's slot, only as a key: never followed.
        const void* drawer = nullptr;
        Tiles* shown = nullptr;
        Tiles* next = nullptr;
        /// The colour (0xRRGGBB) it was last drawn in.
        Uint32 tint = 0xffffff;
        /// The width it was last drawn at (pixels), to tell a shrinking image.
        int lastW = 0;
        unsigned lastDrawn = 0;
    };
    std::vector<Drawing> drawings;
};

} // namespace engine
