#pragma once

#include "engine/core/Color.h"

namespace engine {
class GameObject;
class Image;
struct SpriteRef;
} // namespace engine

namespace game {

/// Painting the main menu in a theme, shared by its opening (StartMenuVariables) and the settings'
/// switch (SettingsMenu), which use the same objects with colours of their own.
class MenuTheme {
public:
    /// Every text label on `root` and beneath it, inactive objects not searched, takes `color`.
    static void paintTexts(engine::GameObject* root, engine::Color color);
    /// The image on `panel` shows `sprite`.
    static void showBackdrop(engine::GameObject* panel, const engine::SpriteRef& sprite);
};

} // namespace game
