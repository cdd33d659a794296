#pragma once

#include "engine/core/Color.h"
#include "engine/core/Ref.h"
#include "engine/render/Camera.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SpriteRef.h"
#include "engine/ui/Text.h"

namespace game {

/// The main menu's information labels and its theme at opening: the best score and the next size
/// step's price once, the coin balance and the ball size every frame (so purchases and rewards show
/// without telling anyone), and the stored theme painted on the backdrop, the camera and the texts.
class StartMenuVariables final : public engine::Component {
    ENGINE_COMPONENT(StartMenuVariables)
public:
    /// "Best : " and the best endless score.
    engine::Ref<engine::Text> scoreText;
    /// The coin balance.
    engine::Ref<engine::Text> mainMenuCoinText;
    /// "Size : " and the ball size, or "Reached Max Size".
    engine::Ref<engine::Text> circleFeatures;
    /// The main panel's backdrop, light theme.
    engine::SpriteRef circleBackgroundLight;
    /// The main panel's backdrop, dark theme.
    engine::SpriteRef circleBackgroundDark;
    /// The menu camera, whose background shows around the panels.
    engine::Ref<engine::Camera> mainCamera;
    /// The menu's main panel (with an image); its texts take the theme's colour.
    engine::Ref<engine::GameObject> mainPanel;
    /// The object holding the vehicle panels; its texts take the theme's colour.
    engine::Ref<engine::GameObject> vehicles;
    /// The object holding the ball panels; its texts take the theme's colour.
    engine::Ref<engine::GameObject> circles;
    /// The one label with its own theme colours, painted last.
    engine::Ref<engine::Text> dezOzurezText;

    void OnStart() override;
    void OnFrame() override;

private:
    engine::Color lightGreenCameraColor{0.098f, 0.7803f, 0.0588f, 1.0f};
    engine::Color lightGreyTextColor{0.9547f, 0.9547f, 0.9547f, 1.0f};
    engine::Color darkGreenCameraColor{0.0549f, 0.4392f, 0.0313f, 1.0f};
    engine::Color darkGreyTextColor{0.2641f, 0.2641f, 0.2641f, 1.0f};
};

} // namespace game
