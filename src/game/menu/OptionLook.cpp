/*
 * Shows an option's state by tinting the button's image and switching its "Off" marks the opposite
 * way.
 */
#include "game/menu/OptionLook.h"

#include "engine/scene/GameObject.h"
#include "engine/ui/Image.h"

namespace game {

void OptionLook::paint(engine::GameObject* button, bool on) {
    if (!button) return;
    if (auto* image = button->getComponent<engine::Image>()) image->color = on ? selected : unselected;
    // Looks at direct children only, and switches every one named "Off".
    for (std::size_t i = 0; i < button->children().size(); ++i)
        if (engine::GameObject* mark = button->children()[i].get(); mark->name() == "Off")
            mark->setActive(!on);
}

} // namespace game
