#pragma once

#include "engine/render/DrawnImage.h"
#include "engine/render/DrawnText.h"
#include "engine/render/Interpolation.h"
#include "engine/render/RenderBackend.h"
#include "engine/render/UiPass.h"
#include "engine/render/WorldPass.h"
#include "engine/ui/UiLayout.h"

#include <SDL2/SDL.h>
#include <vector>

namespace engine {

class Engine;

/// Draws a frame on an SDL renderer in three layers: the world pass (the world through the main camera,
/// where the Interpolation puts it between physics steps; see WorldPass), then the UI pass (every
/// canvas in hierarchy order; see UiPass), both drawing through the SDL back end, which batches the
/// quads (see RenderBackend). What each kind of drawable looks like is its own draw function,
/// registered with its pass beside the drawable.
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
    /// Waits, `limit` at most, for the rasters asked for so far as needed on the screen, and uploads
    /// every raster made.
    void finishUrgentRasters(std::chrono::milliseconds limit) { backend_.sprites().finishUrgent(limit); }
    /// The pixel format of the screen drawn on (see SpriteCache::setScreenFormat).
    void setScreenFormat(Uint32 format) { backend_.sprites().setScreenFormat(format); }
    /// Bytes held in sprite textures.
    std::size_t textureBytes() const { return backend_.sprites().textureBytes(); }

    /// Batches drawn in the last frame (for tests of batching): runs of quads sharing a texture, each
    /// line and each particle system. A batch is one SDL call on a GPU renderer; on the software
    /// renderer a batch of textured quads is one copy per quad.
    int drawCalls() const { return backend_.drawCalls(); }
    /// Every text label drawn in the last frame, in drawing order.
    const std::vector<DrawnText>& drawnTexts() const { return ui_.drawnTexts(); }
    /// Every image of the user interface drawn in the last frame, in drawing order, and how much of
    /// it was drawn.
    const std::vector<DrawnImage>& drawnImages() const { return ui_.drawnImages(); }

    /// Whether textured quads are drawn as copies (true) or as triangle batches (false); chosen from
    /// the renderer at construction, settable to compare the two.
    bool copies() const { return backend_.copies(); }
    void setCopies(bool copies) { backend_.setCopies(copies); }

    /// Where the world is drawn between its last two physics states; the display feeds it every frame.
    Interpolation& motion() { return motion_; }
    const Interpolation& motion() const { return motion_; }

    /// How far (pixels) a textured quad may reach past the screen before it is cut down to the part
    /// under the screen.
    static constexpr float kClipMargin = RenderBackend::kClipMargin;

private:
    RenderBackend backend_;
    Interpolation motion_;
    WorldPass world_;
    UiPass ui_;
};

} // namespace engine
