/*
 * Applies a theme's text colour and backdrop to menu objects, quietly skipping absent ones.
 */
#include "game/menu/MenuTheme.h"

#include "engine/scene/GameObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

#include <vector>

namespace game {

void MenuTheme::paintTexts(engine::GameObject* root, engine::Color color) {
    // A root that is itself active but sits under an inactive parent is skipped too, and its
    // labels keep their colour.
    if (!root || !root->activeInHierarchy()) return;
    std::vector<engine::Text*> texts;
    root->getComponentsInChildren<engine::Text>(texts);
    for (engine::Text* t : texts)
        t->color = color;
}

void MenuTheme::showBackdrop(engine::GameObject* panel, const engine::SpriteRef& sprite) {
    if (!panel) return;
    if (auto* image = panel->getComponent<engine::Image>()) image->sprite = sprite;
}

} // namespace game
