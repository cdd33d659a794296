#pragma once

#include "engine/render/SpriteSource.h"
#include "engine/scene/SpriteSlot.h"

#include <SDL2/SDL.h>
#include <map>
#include <memory>
#include <string>

namespace engine {

class Assets;

/// The renderer's sprite images: files are read once per path, SVGs are rasterised at the size they
/// are shown at and again only when that size changes by more than a quarter, and textures no one has
/// drawn for a while are let go. A missing or broken sprite is one warning naming it and then nothing.
class SpriteCache {
public:
    explicit SpriteCache(SDL_Renderer* renderer);
    ~SpriteCache();
    SpriteCache(const SpriteCache&) = delete;
    SpriteCache& operator=(const SpriteCache&) = delete;

    /// The source for `path`, through the component's slot (a map look-up only when the path changed);
    /// null for an empty path.
    SpriteSource* source(SpriteSlot& slot, const std::string& path, Assets& assets);
    /// A texture of `source` for drawing it about `w` x `h` pixels large, or null when it is missing.
    const SpriteSource::Raster* raster(SpriteSource& source, float w, float h);
    /// Ends a frame: textures unused for a while are released.
    void endFrame();

    /// Largest side a sprite is rasterised at, in pixels.
    static constexpr int kMaxRaster = 4096;

private:
    void load(SpriteSource& s, Assets& assets);
    SDL_Renderer* renderer_;
    unsigned id_;
    unsigned frame_ = 1;
    std::map<std::string, std::unique_ptr<SpriteSource>, std::less<>> sources_;
};

} // namespace engine
