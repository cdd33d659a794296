#pragma once

#include "engine/scene/Component.h"

namespace game {

/// The store's picture of a ball, sized from the bought ball size ("circleSize") every frame, so a
/// purchase shows at once: `smallest` reference pixels at the first size, `largest` at the last, and
/// between them growing with the ball's scale in the run, by most at the first steps, where the ball
/// grows most for its size. The picture keeps its pivot; give it a pivot at its bottom to grow upwards.
class BallPicture final : public engine::Component {
    ENGINE_COMPONENT(BallPicture)
public:
    /// Side of the picture at the first size (reference pixels).
    float smallest = 90.0f;
    /// Side at the last size (reference pixels), at least `smallest`.
    float largest = 150.0f;

    void OnStart() override;
    void OnFrame() override;

    /// The side for a stored size (held to the sizes the store sells).
    float sideFor(int circleSize) const;
};

} // namespace game
