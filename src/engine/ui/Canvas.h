#pragma once

#include "engine/core/Vec2.h"
#include "engine/scene/Component.h"

namespace engine {

/// The root of a user-interface tree. Its objects are laid out in reference pixels (y up, origin at
/// the screen's centre) and the whole canvas is scaled to the screen by the smaller of the width and
/// height ratios, so nothing is cut off and the longer side shows more. The canvas object's own
/// transform is not used. Canvases draw after the world, by `sortingOrder`, then in hierarchy order.
class Canvas final : public Component {
    ENGINE_COMPONENT(Canvas)
public:
    static constexpr bool kRootsUserInterface = true;

    /// The screen the layout is written for, in reference pixels.
    Vec2 referenceResolution{1080.0f, 1920.0f};
    int sortingOrder = 0;

    /// Screen pixels per reference pixel for a screen of `width` x `height` pixels.
    float scaleFor(int width, int height) const;
    /// Screen pixels per reference pixel on the current screen.
    float scaleFactor() const;
    /// The canvas rectangle on the current screen, in reference pixels (at least the reference size).
    Vec2 size() const;
    /// A screen point (pixels, y down) in canvas coordinates (reference pixels from the centre, y up).
    Vec2 screenToCanvas(Vec2 pixel) const;
};

} // namespace engine
