#pragma once

#include "engine/core/Color.h"

namespace engine {
class Component;
}

namespace game {

/// The green a scene-change cover takes: the image on the cover's own object gets `dark` when the
/// stored theme is "Dark", else `light`.
class CoverColour {
public:
    static void paint(engine::Component& cover, engine::Color light, engine::Color dark);
};

} // namespace game
