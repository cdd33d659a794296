#pragma once

#include "engine/core/Color.h"
#include "engine/render/RasterWorker.h"
#include "engine/render/SpriteSource.h"
#include "engine/scene/SpriteSlot.h"

#include <SDL2/SDL.h>
#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

class Assets;

/// The renderer's sprite images. Files are read once per path; SVGs are rasterised at the size they are
/// shown at, on a worker thread (RasterWorker), and until a raster of a new size is ready the closest
/// one made so far is drawn in its place, so no frame waits for one. Rasters are never larger than the
/// screen can show; a larger image is drawn in tiles at screen scale, only those on or near the screen
/// made. Textures no one has drawn for a while, or past a memory budget the least recently drawn, are
/// let go. A missing or broken sprite is one warning naming it and then nothing.
class SpriteCache {
public:
    explicit SpriteCache(SDL_Renderer* renderer);
    ~SpriteCache();
    SpriteCache(const SpriteCache&) = delete;
    SpriteCache& operator=(const SpriteCache&) = delete;

    /// The source for `path`, through the component's slot (a map look-up only when the path changed);
    /// null for an empty path.
    SpriteSource* source(SpriteSlot& slot, const std::string& path, Assets& assets);
    /// A texture of `source` for drawing it about `w` x `h` pixels large: one that fits if made, else
    /// the closest made so far while one that fits is made (null when none is made yet, or the sprite is
    /// missing). With exact sizes a raster fits within a pixel, else within a quarter either way;
    /// with exact sizes an image drawn in another shape than its own is rasterised in that shape.
    /// With `loose`, any raster within half to twice the size will do (a stand-in shown briefly).
    /// `fits`, if given, is set to whether the raster returned is one of the size asked for (else it
    /// is the closest one, standing in).
    ///
    /// `tint` (0xAARRGGBB) is the colour it is drawn in. With exact sizes (the software renderer,
    /// which blends a tinted copy texel by texel several times slower than a plain one), a raster
    /// with that colour baked in is returned once made (its `tint` says so: draw it untinted); one is
    /// asked for once the image has been drawn in that colour for kBakeAfterFrames frames running,
    /// so a fade, whose colour changes every frame, asks for none.
    SpriteSource::Raster* raster(SpriteSource& source, float w, float h, bool loose = false,
                                 Uint32 tint = SpriteSource::kPlain, bool* fits = nullptr);
    static constexpr unsigned kBakeAfterFrames = 20;

    /// Asks for the atlas of `raster`'s turns (see SpriteSource::Raster::atlas), unless it is made,
    /// being made, too large to be worth it, or the raster has not been drawn for a second yet (while
    /// sizes change, as in a zoom, rasters come and go too fast for one).
    void requestAtlas(SpriteSource& source, SpriteSource::Raster& raster);
    /// Turns an atlas holds, and the largest cell one is made for.
    static constexpr int kTurns = 128;
    static constexpr int kMaxAtlasCell = 96;
    static constexpr unsigned kAtlasAfterFrames = 60;

    /// The strip of `source` for particles drawn `fromSide` to `toSide` pixels across, in `from` to `to`,
    /// over their lives (see SpriteSource::Strip): each step's side and colour are those of a particle
    /// at that point of its life, in steps a pixel and four levels of a colour apart at most, so that a
    /// particle drawn from the nearest step is within half of that of how it is drawn scaled and tinted.
    /// Asked for once the same look has been wanted for kAtlasAfterFrames frames running (a camera
    /// zooming changes it every frame), and never for particles over kMaxAtlasCell pixels. Null until
    /// made.
    const SpriteSource::Strip* strip(SpriteSource& source, float fromSide, float toSide, Color from,
                                     Color to);
    static constexpr int kMaxSteps = 64;

    /// The tiles for the drawing by `drawer` (the drawing component's slot) of the large image `source`
    /// `w` x `h` pixels large at (`left`, `top`) on the screen, in `tint` (0xRRGGBB): the set of
    /// exactly that size and colour once every tile on or near the screen is made, until then the set
    /// this drawing drew before (to be scaled), or null when there is none. Tiles of the wanted size on
    /// or near the screen are asked for. Each drawing keeps its own sets, shared with drawings of the
    /// same size and colour; one not drawn for kKeepFrames is let go.
    const SpriteSource::Tiles* tiles(SpriteSource& source, const SpriteSlot& drawer, int w, int h, float left,
                                     float top, Uint32 tint = 0xffffff);
    /// The coarse tiles of the large image `source` in `tint`: the whole image at half the screen's
    /// longer side along its own, at most kCoarse pixels, all asked for at once (ahead of need) and kept
    /// while a drawing of the image is in that colour. Seen only scaled up, under tiles still being
    /// made. Null for a missing image.
    const SpriteSource::Tiles* coarseTiles(SpriteSource& source, Uint32 tint = 0xffffff);
    static constexpr int kCoarse = 512;
    /// How much smaller than wanted the tiles of a shrinking image (the backdrop while the camera
    /// pulls back) are made: at half the scale a set has a quarter of the tiles, and is drawn enlarged
    /// only while the image moves; the set of the size drawn follows once it stops.
    static constexpr float kShrinkAhead = 0.5f;
    static constexpr int kCoarseTile = 128;
    /// Tile side in pixels of an image larger than the screen (the arena's backdrop): small enough
    /// that the tiles on and about the screen are not much more than the screen (128 pixels: about
    /// 1.25 screens at 1080x1920, against 1.7 for 256). An image that fits the screen (a panel) is
    /// held whole either way, in tiles of kPanelTile: fewer jobs, each of which reads the SVG anew.
    static constexpr int kTile = 128;
    static constexpr int kPanelTile = 256;
    /// How far past the screen (pixels) tiles are made ahead of need.
    static constexpr int kTileMargin = 64;

    /// About ten seconds at 60 frames a second: a texture unused this long is let go.
    static constexpr unsigned kKeepFrames = 600;
    /// Starts a frame: uploads finished rasters, within a budget of bytes a frame.
    void beginFrame();
    /// Ends a frame: textures unused for a while, or the least recently used past the budget, are
    /// released.
    void endFrame();
    /// Waits for every raster asked for and uploads them all.
    void finish();
    /// Waits for the rasters asked for as needed on the screen now, `limit` at most, and uploads
    /// every raster made.
    void finishUrgent(std::chrono::milliseconds limit);

    /// The screen drawn on, which caps raster sizes and sets the memory budget.
    void setScreen(int width, int height);
    /// The pixel format of the screen drawn on. Where it has no alpha (as a window's screen usually
    /// has not), opaque tiles are kept in it on the software renderer.
    void setScreenFormat(Uint32 format);
    /// A `side` x `side` texture of one colour (0xRRGGBB) in the screen's format when it has no alpha,
    /// for blending by one alpha; null where the screen's format has alpha. The caller owns it.
    SDL_Texture* solidTexture(Uint32 rgb, int side);
    /// Bytes of textures kept before the least recently drawn go (set with the screen otherwise).
    void setBudget(std::size_t bytes) { budget_ = bytes; }
    /// Whether a raster must match the drawn size within a pixel (the software renderer copies a
    /// raster of the drawn size without scaling, many times faster), or only within a quarter.
    void setExactSizes(bool exact) { exact_ = exact; }
    /// Whether every raster asked for is made before it is returned (screenshots, benchmarks): the
    /// frame then shows exactly what it should, however long that takes.
    void setWaitForRasters(bool wait) { wait_ = wait; }
    bool waitsForRasters() const { return wait_; }

    /// Bytes held in textures.
    std::size_t textureBytes() const { return bytes_; }
    /// Raster and tile jobs not finished or not uploaded yet.
    std::size_t pendingJobs() const { return targets_.size(); }

    /// Largest side a sprite is rasterised at, in pixels, whatever the screen.
    static constexpr int kMaxRaster = 4096;

private:
    /// What a job's raster is for: a raster of a source, or a tile of one of its sets.
    struct Target {
        SpriteSource* source = nullptr;
        SpriteSource::Tiles* set = nullptr;
        std::pair<int, int> tile{0, 0};
        /// An atlas for the raster of this size.
        bool atlas = false;
        int w = 0, h = 0;
        /// The colour baked into a raster.
        Uint32 tint = SpriteSource::kPlain;
        /// A strip (see strip()).
        bool strip = false;
    };

    void load(SpriteSource& s, Assets& assets);
    /// Asks for a raster of `s` of w x h pixels (with `stretch`, the image stretched to that shape;
    /// with `tint`, that colour baked in), or, waiting, makes it now.
    void requestRaster(SpriteSource& s, int w, int h, bool urgent, bool stretch = false,
                       Uint32 tint = SpriteSource::kPlain);
    /// Whether `r` is of another shape than the image's own (made stretched).
    static bool stretched(const SpriteSource& s, const SpriteSource::Raster& r);
    /// The raster of `plain`'s size with `tint` baked in if made, else `plain`; asks for it when the
    /// tint has stayed long enough.
    SpriteSource::Raster* baked(SpriteSource& s, SpriteSource::Raster& plain, Uint32 tint);
    /// Asks for the tiles of `set` on or near the screen that are not made nor being made; true when
    /// every one of them is made.
    bool requestTiles(SpriteSource& s, SpriteSource::Tiles& set, float left, float top, float scale,
                      bool urgent = true);
    /// Marks the tiles of `set` that are on the screen as drawn this frame.
    void markUsed(SpriteSource::Tiles& set, float left, float top, float scale);
    /// Drops a tile set, its textures and its jobs.
    void dropTiles(std::unique_ptr<SpriteSource::Tiles>& set);
    /// `drawer`'s drawing of `s`, made (in `tint`) the first time.
    static SpriteSource::Drawing& drawingOf(SpriteSource& s, const SpriteSlot& drawer, Uint32 tint);
    /// The set of `s` of w x h pixels in `tint`, made (empty) if no drawing has it, with one user more;
    /// in tiles of kTile where it is made for a `shrinking` image.
    SpriteSource::Tiles* useTiles(SpriteSource& s, int w, int h, Uint32 tint, bool shrinking = false);
    /// One user of `set` fewer; the last one drops it. Clears `set`.
    void unuseTiles(SpriteSource& s, SpriteSource::Tiles*& set);
    /// Drops the coarse set of `s` in `tint` when no drawing of `s` is in that colour any more.
    void dropCoarseUnlessDrawn(SpriteSource& s, Uint32 tint);
    /// Makes a texture of a finished job and hands it to its target.
    void upload(RasterWorker::Done& done);
    SDL_Texture* toTexture(SDL_Surface* surface, bool opaque);
    /// A texture of `part` of `surface` (ARGB8888) in `format`.
    SDL_Texture* toTexture(const SDL_Surface& surface, const SDL_Rect& part, Uint32 format, bool opaque);
    /// Makes a finished tile's textures and parts from its raster and regions; false when SDL
    /// cannot.
    bool makeTile(SpriteSource::Tiles::Tile& tile, RasterWorker::Done& done);
    /// Releases a tile's textures and counts their bytes out.
    void releaseTile(SpriteSource::Tiles::Tile& tile);
    void release(SDL_Texture* texture);
    /// Releases a raster's textures and its atlas job, and counts their bytes out.
    void releaseRaster(SpriteSource::Raster& raster);

    SDL_Renderer* renderer_;
    unsigned id_;
    unsigned frame_ = 1;
    int cap_ = kMaxRaster;
    int screenW_ = 1, screenH_ = 1;
    int maxTexture_ = kMaxRaster;
    std::size_t budget_ = 64u << 20;
    std::size_t bytes_ = 0;
    bool exact_ = false;
    Uint32 solidFormat_ = SDL_PIXELFORMAT_ARGB8888;
    bool wait_ = false;
    std::map<std::string, std::unique_ptr<SpriteSource>, std::less<>> sources_;
    std::unordered_map<std::uint64_t, Target> targets_;
    std::vector<RasterWorker::Done> finished_;
    /// Declared last, so it goes first: its thread stops before anything its jobs were for goes.
    RasterWorker worker_;
};

} // namespace engine
