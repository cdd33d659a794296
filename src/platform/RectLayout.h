#pragma once

#include "platform/Component.h"
#include "platform/Vec2.h"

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
};

} // namespace engine
