#pragma once

#include "engine/scene/FieldType.h"

#include <string>

namespace engine {

/// A sprite by asset path ("sprites/player/Tank.svg"); the renderer loads and caches the image.
struct SpriteRef {
    std::string path;
    bool operator==(const SpriteRef&) const = default;
    bool empty() const { return path.empty(); }
};

template <> struct FieldTypeOf<SpriteRef> { static const FieldType* get(); };

} // namespace engine
