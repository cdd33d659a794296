/*
 * Runs each frame as one bracket on the back end, world before UI; a prefetch is that same frame
 * run dry.
 */
#include "engine/render/Renderer.h"

#include "engine/scene/Engine.h"

namespace engine {

// The passes are handed backend_ and motion_, so both must stay declared before them.
Renderer::Renderer(SDL_Renderer* renderer) : backend_(renderer), world_(backend_, motion_), ui_(backend_) {}

Renderer::~Renderer() = default;

void Renderer::draw(Engine& engine, const UiLayout& ui, int width, int height) {
    backend_.beginFrame(engine.assets(), width, height);
    world_.draw(engine);
    ui_.draw(ui);
    backend_.endFrame();
}

void Renderer::prefetch(Engine& engine, const UiLayout& ui, int width, int height) {
    backend_.setDry(true);
    draw(engine, ui, width, height);
    backend_.setDry(false);
}

void Renderer::setWaitForRasters(bool wait) {
    backend_.sprites().setWaitForRasters(wait);
    // While waiting, requestTiles calls a set complete even if a tile is still with the worker;
    // unfinished, it would be missing.
    if (wait) backend_.sprites().finish();
}

void Renderer::finishRasters() {
    backend_.sprites().finish();
}

} // namespace engine
