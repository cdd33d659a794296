#pragma once

#include "engine/core/Color.h"
#include "engine/core/Ref.h"
#include "engine/render/Camera.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SpriteRef.h"
#include "engine/ui/Text.h"

namespace game {

/// The settings panel of the main menu: theme, music, sound effects and the driving control. A theme
/// change repaints the menu at once, music switches at once, sound takes effect with the next effect
/// and the control with the next level. Every choice is stored at once.
class SettingsMenu final : public engine::Component {
    ENGINE_COMPONENT(SettingsMenu)
public:
    /// The settings panel (the one StartMenu opens).
    engine::Ref<engine::GameObject> settingsMenu;
    /// The main panel's backdrop, light theme.
    engine::SpriteRef circleBackgroundLight;
    /// The main panel's backdrop, dark theme.
    engine::SpriteRef circleBackgroundDark;
    /// The menu camera.
    engine::Ref<engine::Camera> mainCamera;
    /// The menu's main panel (with an image).
    engine::Ref<engine::GameObject> mainPanel;
    /// The object holding the vehicle panels.
    engine::Ref<engine::GameObject> vehicles;
    /// The object holding the ball panels.
    engine::Ref<engine::GameObject> circles;
    /// The label with its own theme colours.
    engine::Ref<engine::Text> dezOzurezText;

    /// Click, the panel hidden.
    void BackToMainMenu();
    /// The light theme painted and stored (no click).
    void LightMode();
    /// The dark theme painted and stored (no click).
    void DarkMode();
    /// Click, then the menu music paused and switched off, or played and switched on.
    void PlayPauseMusic();
    /// Click (while sound is still on), then sound effects switched over.
    void PlayPauseSound();

private:
    void paint(bool dark);

    engine::Color lightGreenColor{0.1568f, 0.7725f, 0.0901f, 1.0f};
    engine::Color lightGreyColor{0.9547f, 0.9547f, 0.9547f, 1.0f};
    engine::Color darkGreenColor{0.098f, 0.4352f, 0.0549f, 1.0f};
    engine::Color darkGreyColor{0.2641f, 0.2641f, 0.2641f, 1.0f};
};

} // namespace game
