#pragma once

#include "engine/core/Color.h"
#include "engine/scene/Component.h"
#include "engine/scene/SpriteRef.h"
#include "engine/scene/SpriteSlot.h"

namespace engine {

/// A user-interface image filling its layout rectangle: a sprite, or a plain rectangle of `color`
/// when it has none.
class Image final : public Component {
    ENGINE_COMPONENT(Image)
public:
    SpriteRef sprite;
    Color color;
    /// Keeps the sprite's own proportions, centred in the rectangle, instead of stretching it.
    bool preserveAspect = false;
    /// Whether the image catches the pointer: a panel blocks the buttons drawn beneath it.
    bool raycastTarget = true;

    /// Renderer bookkeeping; not for game code.
    SpriteSlot spriteSlot;
};

} // namespace engine
