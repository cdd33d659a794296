#pragma once

#include "engine/core/Ref.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Text.h"

#include <string>

namespace game {

/// The main menu's controller. Before the first frame it shows what earlier visits bought and unlocked
/// (vehicles, balls by challenge level, the ball size at its cap), marks the chosen vehicle and ball,
/// scrolls to them half a second later and starts asking for an interstitial ad (after 30 s, then every
/// 90 s). Its buttons start either mode and open the settings.
class StartMenu final : public engine::Component {
    ENGINE_COMPONENT(StartMenu)
public:
    /// The settings panel, authored inactive.
    engine::Ref<engine::GameObject> settingsMenu;
    /// The label that marks the chosen vehicle.
    engine::Ref<engine::Text> vehicleSelectedText;
    /// The label that marks the chosen ball.
    engine::Ref<engine::Text> circleSelectedText;
    /// The closing cover, authored inactive; its animation ends by loading the level.
    engine::Ref<engine::GameObject> mainMenuClosingAnim;
    /// One panel per vehicle, tagged vehicle name + "Panel".
    engine::Ref<engine::ScrollView> vehiclesScroll;
    /// One panel per ball, tagged ball name + "Panel".
    engine::Ref<engine::ScrollView> circlesScroll;
    /// The object with the AdManager.
    engine::Ref<engine::GameObject> adManager;

    /// The menu set-up.
    void OnStart() override;

    /// Click, the music over to the level's, the endless mode stored, the closing cover on.
    void StartGame();
    /// The same for the challenge mode; while the stored level has no scene yet, only a warning.
    void StartChallange();
    /// Click, the settings panel shown with every option button painted from the stored settings.
    void OpenSettings();
    /// Asks the ad manager for an interstitial (repeated by the set-up).
    void PlayIntersitialAd();
    /// Scrolls the vehicles to the chosen one (delayed by the set-up).
    void OpenSelectedVehicleInScroll();
    /// Scrolls the balls to the chosen one (delayed by the set-up).
    void OpenSelectedCircleInScroll();

    /// The index of the chosen vehicle's panel, or -1.
    int FindSelectedVehicleIndex() const;
    /// The index of the chosen ball's panel, or -1.
    int FindSelectedCircleIndex() const;

private:
    void StartMode(int challenge);
};

} // namespace game
