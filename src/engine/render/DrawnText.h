#pragma once

namespace engine {

class GameObject;

/// Where a text label was drawn in the last frame: the screen box of its glyphs, in pixels (y down).
/// For checks that every text fits its place; `object` is valid until the next scene change.
struct DrawnText {
    const GameObject* object = nullptr;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    /// The size it was drawn at, reference pixels (below the label's own size when best fit shrank it).
    float fontSize = 0;
};

} // namespace engine
