#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/SpriteRef.h"
#include "engine/scene/SpriteSlot.h"

namespace engine {

/// While its object is outside the camera's view, an arrow at the screen's edge points at it, in the
/// colour its sprite is drawn in, so what is coming is seen before it comes into view. The arrow sits
/// on a badge drawn in its own colours, so the pointer is not taken for the thing it points at (a red
/// arrow of a chaser). Drawn above the world and below the user interface; it changes nothing in the
/// scene.
class OffscreenArrow final : public Component {
    ENGINE_COMPONENT(OffscreenArrow)
public:
    /// The arrow, pointing up the screen; white, so the object's colour shows.
    SpriteRef sprite{"sprites/ui/OffscreenArrow.svg"};
    /// The badge under the arrow, drawn untinted; empty: none.
    SpriteRef badge{"sprites/ui/OffscreenBadge.svg"};
    /// The badge's size (the arrow's length without one) in reference pixels of the 1080 x 1920 canvas.
    float size = 110.0f;
    /// How far the arrow's tip stays from the screen's edge, in reference pixels.
    float margin = 18.0f;
    /// How far below the screen's top edge the badge's top stays, in reference pixels: the scene's
    /// counters live there (0: only the margin).
    float clearTop = 0.0f;

    /// Renderer bookkeeping; not for game code.
    SpriteSlot spriteSlot;
    SpriteSlot badgeSlot;
};

} // namespace engine
