/*
 * Sets an option button's image colour to one of two fixed looks, and does nothing where there is
 * no image.
 */
#include "game/menu/OptionLook.h"

#include "engine/scene/GameObject.h"
#include "engine/ui/Image.h"

namespace game {

void OptionLook::paint(engine::GameObject* button, bool on) {
    if (!button) return;
    if (auto* image = button->getComponent<engine::Image>()) image->color = on ? selected : unselected;
}

} // namespace game
