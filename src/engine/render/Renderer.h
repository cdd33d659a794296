#pragma once

#include "engine/core/Affine2.h"
#include "engine/core/Color.h"
#include "engine/render/DrawnImage.h"
#include "engine/render/DrawnText.h"
#include "engine/render/FontCache.h"
#include "engine/render/Interpolation.h"
#include "engine/render/SpriteCache.h"
#include "engine/ui/UiLayout.h"

#include <SDL2/SDL.h>
#include <memory>
#include <vector>

namespace engine {

class Assets;
class Component;
class Engine;
class GameObject;
class Image;
class Joystick;
class LineRenderer;
class OffscreenArrow;
class ParticleSystem;
class SpriteRenderer;
class Text;

/// Draws a frame on an SDL renderer: the world through the main camera (sprites, lines and particles
/// sorted by order, then hierarchy, where the Interpolation puts them between physics steps; then the
/// arrows towards objects out of view), then every canvas in hierarchy order. Sprites that share a
/// texture go out in one batch; vertex lists keep their memory from frame to frame.
///
/// A GPU renderer gets each batch as one list of triangles. SDL's software renderer fills triangles
/// with a slow generic routine but blits rectangles fast, so there every textured quad of a batch is
/// one SDL_RenderCopyExF (rotation and flip by SDL, tint by colour and alpha modulation). Either way a
/// textured quad reaching far past the screen is first cut down to the whole texels under the screen:
/// the software renderer scales a copy that crosses the screen's edge whole, seen or not.
class Renderer {
public:
    /// Draws textured quads as copies when `renderer` is SDL's software renderer, else as triangles.
    explicit Renderer(SDL_Renderer* renderer);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    /// Draws the engine's scene for a target of `width` x `height` pixels; `ui` is laid out already.
    /// Never waits for a raster: what is not rasterised yet is drawn from the closest raster made so
    /// far, or not at all (see SpriteCache), unless the renderer waits for rasters.
    void draw(Engine& engine, const UiLayout& ui, int width, int height);
    /// Asks for every raster that drawing this frame would need, drawing nothing: called when a scene
    /// is loaded, so its images are rasterised ahead of its first frames.
    void prefetch(Engine& engine, const UiLayout& ui, int width, int height);
    /// Whether a frame waits for every raster it needs (screenshots, benchmarks), rather than drawing
    /// what is ready. Turning it on finishes the rasters asked for so far.
    void setWaitForRasters(bool wait);
    /// Waits for the rasters asked for so far and uploads them.
    void finishRasters();
    /// The pixel format of the screen drawn on (see SpriteCache::setScreenFormat).
    void setScreenFormat(Uint32 format) { sprites_.setScreenFormat(format); }
    /// Bytes held in sprite textures.
    std::size_t textureBytes() const { return sprites_.textureBytes(); }
    /// Upright images drawn larger than this (pixels along their longer side) are drawn in tiles: a
    /// raster that size would take milliseconds to upload, and to draw while it is scaled.
    static constexpr int kTiledFrom = 512;
    /// Drawn this many times in a frame (a wave's enemies), a turned sprite gets an atlas of turns.
    static constexpr int kAtlasFromDraws = 8;

    /// Batches drawn in the last frame (for tests of batching): runs of quads sharing a texture, each
    /// line and each particle system. A batch is one SDL call on a GPU renderer; on the software
    /// renderer a batch of textured quads is one copy per quad.
    int drawCalls() const { return drawCalls_; }
    /// Every text label drawn in the last frame, in drawing order.
    const std::vector<DrawnText>& drawnTexts() const { return drawnTexts_; }
    /// Every image of the user interface drawn in the last frame, in drawing order, and how much of
    /// it was drawn.
    const std::vector<DrawnImage>& drawnImages() const { return drawnImages_; }

    /// Whether textured quads are drawn as copies (true) or as triangle batches (false); chosen from
    /// the renderer at construction, settable to compare the two.
    bool copies() const { return copies_; }
    void setCopies(bool copies) { copies_ = copies; }

    /// Where the world is drawn between its last two physics states; the display feeds it every frame.
    Interpolation& motion() { return motion_; }
    const Interpolation& motion() const { return motion_; }

    /// How far (pixels) a textured quad may reach past the screen before it is cut down to the part
    /// under the screen.
    static constexpr float kClipMargin = 256.0f;

private:
    enum class Kind { Sprite, Line, Particles, Arrow };
    struct Item {
        int order;
        int seq;
        Kind kind;
        Component* component;
        Affine2 world;
    };

    void collect(GameObject& object, const Affine2& parent);
    void drawSprite(SpriteRenderer& s, const Affine2& world);
    /// The raster of `src` for drawing it about w x h pixels large in `color`; `color` becomes the
    /// tint to draw it with (white where the raster has the colour baked in, see SpriteCache::raster).
    /// `fits` as SpriteCache::raster sets it.
    SpriteSource::Raster* raster(SpriteSource& src, float w, float h, Color& color, bool* fits = nullptr);
    /// A large upright image (the arena's backdrop) in tiles at screen scale: unscaled and, where
    /// opaque, unblended copies, the cheapest draw there is on the software renderer. `drawer` is the
    /// drawing component's slot (see SpriteCache::tiles). Says how much of it was drawn.
    DrawnImage::Shown drawTiled(SpriteSource& src, const SpriteSlot& drawer, const Vec2 (&corners)[4],
                                Color color);
    /// Copies `part` of `texture` onto `dst`, an upright rectangle that may cross the screen's edge,
    /// as copies that do not (see the definition for why).
    void copyWithinScreen(SDL_Texture* texture, const SDL_Rect& part, const SDL_FRect& dst);
    /// Whether a quad's corners make an upright, unmirrored rectangle.
    static bool upright(const Vec2 (&corners)[4]);
    void drawLine(LineRenderer& line);
    void drawParticles(ParticleSystem& ps);
    /// The arrow at the screen's edge towards an object out of view.
    void drawArrow(OffscreenArrow& arrow, const Affine2& world);
    void drawNode(const UiLayout::Node& node);
    void drawImage(const UiLayout::Node& node, Color tint);
    /// Notes the image of `node` drawn on the quad `corners` for drawnImages(), where any of it shows.
    void noteImage(const UiLayout::Node& node, const Vec2 (&corners)[4], DrawnImage::Shown shown);
    void drawJoystick(const UiLayout::Node& node);
    void drawText(const UiLayout::Node& node);
    /// The size (reference pixels) a best-fit label is drawn at so it fits its rectangle.
    float fittedFontSize(Text& text, const UiLayout::Node& node);
    /// The keyboard focus: a ring around the node's rectangle.
    void drawFocusRing(const UiLayout::Node& node);
    /// A textured (or, with no texture, plain) quad given by its four screen corners, clockwise from
    /// the top left.
    void quad(SDL_Texture* texture, const Vec2 (&corners)[4], Color color, bool batch = false);
    /// Draws the batch waiting in `quads_`.
    void flush();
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
    Vec2 worldToScreen(Vec2 p) const { return toScreen_.apply(p); }

    struct Quad {
        Vec2 corners[4];
        SDL_Color color;
    };

    SDL_Renderer* r_;
    bool copies_ = false;
    std::shared_ptr<int> alive_;
    SpriteCache sprites_;
    FontCache fonts_;
    Interpolation motion_;
    Assets* assets_ = nullptr;
    std::vector<Item> items_;
    std::vector<Quad> quads_;
    std::vector<SDL_Vertex> vertices_;
    std::vector<int> indices_;
    std::vector<float> lengths_;
    std::vector<DrawnText> drawnTexts_;
    std::vector<DrawnImage> drawnImages_;
    struct TileCopy {
        SDL_Texture* texture;
        bool opaque;
        SDL_Rect src;
        SDL_FRect dst;
    };
    std::vector<TileCopy> tileCopies_;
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
    };
    BatchAtlas batchAtlas_;
    Affine2 toScreen_;
    int width_ = 0, height_ = 0;
    int seq_ = 0;
    int drawCalls_ = 0;
    bool warned_ = false;
    /// Frames drawn, to count a raster's draws in one.
    unsigned frame_ = 0;
    /// Asking for rasters only (prefetch): nothing reaches SDL.
    bool dry_ = false;
};

} // namespace engine
