#pragma once

#include <string>

namespace engine {

struct SpriteSource;

/// What a drawing component remembers about its sprite between frames, so the renderer looks the
/// image up by path only when the path changes. Owned by the renderer's sprite cache; not copied
/// with the component.
struct SpriteSlot {
    /// The cache's entry for `path`, valid while the cache numbered `owner` lives.
    SpriteSource* source = nullptr;
    unsigned owner = 0;
    std::string path;

    SpriteSlot() = default;
    // A copied component starts without a slot: the entry belongs to whoever looked it up.
    SpriteSlot(const SpriteSlot&) {}
    SpriteSlot& operator=(const SpriteSlot&) { return *this; }
};

} // namespace engine
