/*
 * Hangs a selection label on the chosen item and derives its position from the item's transform.
 */
#include "game/menu/SelectionLabel.h"

#include "engine/scene/GameObject.h"

namespace game {

void SelectionLabel::placeOn(engine::GameObject& label, engine::GameObject& item) {
    label.setParent(&item, true);
    label.setPosition(item.transformPoint({0.0f, 60.0f, 0.0f}));
}

} // namespace game
