#pragma once

namespace engine {
class GameObject;
}

namespace game {

/// The label that marks the chosen vehicle or ball: it moves onto the chosen item's select button.
class SelectionLabel {
public:
    /// Makes `label` a child of `item`, keeping where it is, then puts it 60 reference pixels along the
    /// item's own up axis from the item's pivot (with the item's scale and rotation).
    static void placeOn(engine::GameObject& label, engine::GameObject& item);
};

} // namespace game
