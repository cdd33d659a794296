#pragma once

#include "engine/core/Color.h"
#include "engine/core/Vec2.h"
#include "engine/render/DrawnImage.h"
#include "engine/render/FontCache.h"
#include "engine/render/SpriteCache.h"
#include "engine/scene/SpriteSlot.h"

#include <SDL2/SDL.h>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class Assets;

/// The one layer of the renderer that speaks SDL: textured and plain quads in batches, lines as
/// meshes, large images in tiles, and the textures, rasters and fonts they are drawn from. The passes
/// above it (WorldPass, UiPass) and the draw functions of the drawables hand it quads by their four
/// screen corners, clockwise from the texture's top left.
///
/// A GPU renderer gets each batch as one list of triangles. SDL's software renderer fills triangles
/// with a slow generic routine but blits rectangles fast, so there every textured quad of a batch is
/// one SDL_RenderCopyExF (rotation and flip by SDL, tint by colour and alpha modulation; a sprite drawn
/// many times turned from its atlas of turns), an upright plain quad is a filled rectangle (a
/// translucent one blended as copies of a tile of its colour), and a large image is copied in tiles
/// that never cross the screen's edge. Either way a textured quad reaching far past the screen is first
/// cut down to the whole texels under the screen: the software renderer scales a copy that crosses the
/// screen's edge whole, seen or not.
class RenderBackend {
public:
    /// Draws textured quads as copies when `renderer` is SDL's software renderer, else as triangles.
    explicit RenderBackend(SDL_Renderer* renderer);
    ~RenderBackend();
    RenderBackend(const RenderBackend&) = delete;
    RenderBackend& operator=(const RenderBackend&) = delete;

    /// Starts a frame on a target of `width` x `height` pixels whose images and fonts are found in
    /// `assets`: uploads the rasters made since the last one and lifts any clip.
    void beginFrame(Assets& assets, int width, int height);
    /// Fills the whole target with `color`, opaque. On the software renderer the fill waits for what
    /// is drawn first: where that is a large image in tiles (the arena's backdrop), only what its
    /// opaque tiles leave uncovered is filled, since they paint over the rest.
    void clear(Color color);
    /// Cuts what is drawn next to `rect` (pixels, y down), or, with null, to nothing.
    void setClip(const SDL_Rect* rect);
    /// Ends the frame: textures unused for a while go.
    void endFrame();
    int width() const { return width_; }
    int height() const { return height_; }

    /// Asking for rasters only (a prefetch): everything is looked up and asked for as a frame would,
    /// and nothing reaches SDL.
    void setDry(bool dry) { dry_ = dry; }
    bool dry() const { return dry_; }

    /// Whether textured quads are drawn as copies (true) or as triangle batches (false); chosen from
    /// the renderer at construction, settable to compare the two.
    bool copies() const { return copies_; }
    void setCopies(bool copies) { copies_ = copies; }
    /// Batches drawn since the frame began: runs of quads sharing a texture, each mesh, each set of
    /// stand-in tiles.
    int drawCalls() const { return drawCalls_; }

    /// The sprite images and their rasters (see SpriteCache).
    SpriteCache& sprites() { return sprites_; }
    const SpriteCache& sprites() const { return sprites_; }
    /// The source of `path` through a drawing component's slot; null for an empty path.
    SpriteSource* source(SpriteSlot& slot, const std::string& path);
    /// The raster of `src` for drawing it about w x h pixels large in `color`; `color` becomes the
    /// tint to draw it with (white where the raster has the colour baked in, see SpriteCache::raster).
    /// `fits` as SpriteCache::raster sets it.
    SpriteSource::Raster* raster(SpriteSource& src, float w, float h, Color& color, bool* fits = nullptr);
    /// The fonts of the labels.
    FontCache& fonts() { return fonts_; }
    /// A texture of `surface` on this renderer (null when SDL cannot make one), and what says whether
    /// the renderer that made a texture is still alive (see TextTexture::renderer).
    SDL_Texture* textureOf(SDL_Surface* surface);
    const std::shared_ptr<int>& alive() const { return alive_; }

    /// A textured (or, with no texture, plain) quad in `color`. With `batch` it waits to go out with
    /// the quads of the same texture that follow it; otherwise it is drawn at once.
    void quad(SDL_Texture* texture, const Vec2 (&corners)[4], Color color, bool batch = false);
    /// A sprite's quad, batched, from `raster` of `src`. On the software renderer a sprite drawn
    /// kAtlasFromDraws times a frame `turned` gets an atlas of its turns, and is then copied from it.
    void spriteQuad(SpriteSource& src, SpriteSource::Raster& raster, const Vec2 (&corners)[4], Color color,
                    bool turned);
    /// Draws the batch waiting.
    void flush();
    /// An unscaled, untinted copy of `piece` of `texture` (an atlas's or a strip's, see
    /// RasterWorker::Piece), for a cell `side` pixels square centred on `centre`.
    void copyPiece(SDL_Texture* texture, const RasterWorker::Piece& piece, int side, Vec2 centre);
    /// Counts a batch drawn as pieces (one per particle system).
    void countBatch() { ++drawCalls_; }

    /// A vertex of the mesh being built (screen pixels, untextured); its index.
    int meshVertex(Vec2 at, Color color);
    void meshTriangle(int a, int b, int c);
    /// Draws the mesh built and starts the next (one batch).
    void drawMesh();

    /// Whether an image drawn w x h pixels large on the quad `corners` is drawn in tiles (drawTiled):
    /// an upright vector image larger than kTiledFrom.
    static bool wantsTiles(const SpriteSource& src, float w, float h, const Vec2 (&corners)[4]);
    /// A large upright image (the arena's backdrop, a panel) in tiles at screen scale: unscaled and,
    /// where opaque, unblended copies, the cheapest draw there is on the software renderer. `drawer` is
    /// the drawing component's slot (see SpriteCache::tiles). Says how much of it was drawn.
    DrawnImage::Shown drawTiled(SpriteSource& src, const SpriteSlot& drawer, const Vec2 (&corners)[4],
                                Color color);

    /// Whether a quad's corners make an upright, unmirrored rectangle.
    static bool upright(const Vec2 (&corners)[4]);
    /// A colour as SDL's bytes.
    static SDL_Color bytes(Color c);
    /// A colour without its alpha as 0xRRGGBB: what tints and tiles of one colour are keyed by.
    static Uint32 rgbOf(SDL_Color c);

    /// Upright images drawn larger than this (pixels along their longer side) are drawn in tiles: a
    /// raster that size would take milliseconds to upload, and to draw while it is scaled.
    static constexpr int kTiledFrom = 512;
    /// Drawn this many times in a frame (a wave's enemies), a turned sprite gets an atlas of turns.
    static constexpr int kAtlasFromDraws = 8;
    /// How far (pixels) a textured quad may reach past the screen before it is cut down to the part
    /// under the screen.
    static constexpr float kClipMargin = 256.0f;

private:
    /// Copies `part` of `texture` onto `dst`, an upright rectangle that may cross the screen's edge,
    /// as copies that do not (see the definition for why).
    void copyWithinScreen(SDL_Texture* texture, const SDL_Rect& part, const SDL_FRect& dst);
    /// A translucent plain rectangle (a cover fading, a dimmed screen) on the software renderer, as
    /// copies of a tile of its colour without alpha blended by one alpha, which SDL does about three
    /// times faster than it blends a filled rectangle; false where that cannot be done.
    bool fillBlended(const SDL_FRect& rect, SDL_Color color);
    /// The side of those tiles, in pixels.
    static constexpr int kSolidTile = 256;
    /// One quad of the batch as an SDL copy (cut to the screen when it reaches far past it), or as
    /// triangles when a copy cannot show it.
    void copyQuad(const Vec2 (&corners)[4], SDL_Color color);
    /// Adds a quad's triangles to `vertices_`, cut to the screen when it reaches far past it.
    void addTriangles(SDL_Texture* texture, const Vec2 (&corners)[4], SDL_Color color);
    /// Draws and empties `vertices_` and `indices_`.
    void drawTriangles(SDL_Texture* texture);
    bool reachesFarOff(const Vec2 (&corners)[4]) const;
    /// Reports SDL's refusal to draw something, the first time only: a frame must not flood the log.
    void warnOnce(const char* what);
    /// Does the clear still waiting, over the whole target.
    void settleClear();

    struct Quad {
        Vec2 corners[4];
        SDL_Color color;
    };

    SDL_Renderer* r_;
    bool copies_ = false;
    std::shared_ptr<int> alive_;
    SpriteCache sprites_;
    FontCache fonts_;
    Assets* assets_ = nullptr;
    std::vector<Quad> quads_;
    std::vector<SDL_Vertex> vertices_;
    std::vector<int> indices_;
    struct TileCopy {
        SDL_Texture* texture;
        bool opaque;
        SDL_Rect src;
        SDL_FRect dst;
        /// A part of one colour (0xAARRGGBB), filled rather than copied; `texture` is null.
        bool solid = false;
        Uint32 color = 0;
    };
    std::vector<TileCopy> tileCopies_;
    /// Does the clear still waiting where no opaque, unblended copy of tileCopies_ covers the screen.
    void clearAroundOpaqueTiles();
    /// The clear waiting for the first thing drawn (see clear), and its colour.
    bool clearPending_ = false;
    SDL_Color clearColor_{0, 0, 0, 255};
    /// Whether what is drawn is cut to a rectangle now.
    bool clipped_ = false;
    /// Runs of missing tiles, as screen rectangles (edges in pixels).
    struct Gap {
        float x0, y0, x1, y1;
    };
    std::vector<Gap> gaps_;
    SDL_Texture* batchTexture_ = nullptr;
    /// Tiles of one colour (0xRRGGBB) for fillBlended, and the frame each was last used in.
    struct Solid {
        Uint32 rgb;
        SDL_Texture* texture;
        unsigned lastUsed;
    };
    std::vector<Solid> solids_;
    /// The atlas of turns of the sprite raster behind `batchTexture_`, if it has one (a copy: the
    /// raster itself may move while the batch waits).
    struct BatchAtlas {
        SDL_Texture* atlas = nullptr;
        int w = 0, h = 0, turns = 0, cell = 0;
        std::shared_ptr<const std::vector<RasterWorker::Piece>> pieces;
    };
    BatchAtlas batchAtlas_;
    /// The size of `batchTexture_` in texels.
    int batchW_ = 0, batchH_ = 0;
    int width_ = 0, height_ = 0;
    int drawCalls_ = 0;
    bool warned_ = false;
    /// Frames drawn, to count a raster's draws in one.
    unsigned frame_ = 0;
    bool dry_ = false;
};

} // namespace engine
