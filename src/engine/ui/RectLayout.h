#pragma once

#include "engine/core/Vec2.h"
#include "engine/scene/Component.h"

namespace engine {

/// Where a user-interface object sits inside its parent's rectangle, in reference-canvas pixels
/// (1080 x 1920, y up): the anchors pick fractions of the parent, the anchored position moves the
/// pivot from the anchor point, and the size adds to the span between the anchors.
class RectLayout final : public Component {
    ENGINE_COMPONENT(RectLayout)
public:
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 anchoredPosition;
    Vec2 sizeDelta{100.0f, 100.0f};
    Vec2 pivot{0.5f, 0.5f};

    /// The rectangle's size in reference pixels, as last laid out (before the object's own scale).
    Vec2 size() const { return {rectMax.x - rectMin.x, rectMax.y - rectMin.y}; }

    /// Lays the object out at once from its parent's last layout (objects made in the middle of a
    /// frame are in place before anyone reads their position).
    void OnCreate() override;

    // Layout bookkeeping; not for game code. The rectangle is in the object's own frame (origin at the
    // pivot); the object's local position is kept equal to the anchored place, and a position that
    // code or an animation wrote is taken back into `anchoredPosition`.
    Vec2 rectMin;
    Vec2 rectMax;
    bool laidOut = false;
    Vec2 lastLocal;
};

} // namespace engine
