#pragma once

#include "engine/core/Color.h"
#include "engine/scene/Component.h"
#include "engine/scene/SpriteRef.h"
#include "engine/scene/SpriteSlot.h"

namespace engine {

/// Draws a sprite centred on its object, (width/100, height/100) world units for an SVG viewBox or PNG
/// of width x height, times the object's scale, turned with the object, tinted by `color`.
class SpriteRenderer final : public Component {
    ENGINE_COMPONENT(SpriteRenderer)
public:
    SpriteRef sprite;
    /// Multiplied with the sprite's own colours.
    Color color;
    /// Higher orders draw on top; equal orders draw in hierarchy order.
    int sortingOrder = 0;
    /// Mirrors the sprite across its vertical / horizontal axis.
    bool flipX = false;
    bool flipY = false;

    /// Renderer bookkeeping; not for game code.
    SpriteSlot spriteSlot;
};

} // namespace engine
