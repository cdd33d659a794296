/*
 * Fills the menu's labels and paints the stored theme. OnStart writes the best score, the size
 * price and the theme colours, while OnFrame reads the coin balance and ball size again each time.
 * The preferences are the only link to the store: what a purchase writes there is picked up by the
 * next OnFrame, with no call between the two components.
 */
#include "game/menu/StartMenuVariables.h"

#include "engine/prefs/Prefs.h"
#include "engine/scene/Engine.h"
#include "game/menu/MenuTheme.h"
#include "game/state/PrefKeys.h"
#include "game/state/SavedValues.h"
#include "game/state/Settings.h"

#include <string>
#include <vector>

namespace game {

ENGINE_REGISTER_COMPONENT(StartMenuVariables)

void StartMenuVariables::describe(engine::TypeBuilder<StartMenuVariables>& t) {
    t.field<&StartMenuVariables::scoreText>("scoreText")
        .field<&StartMenuVariables::mainMenuCoinText>("mainMenuCoinText")
        .field<&StartMenuVariables::circleFeatures>("circleFeatures")
        .field<&StartMenuVariables::circleBackgroundLight>("circleBackgroundLight")
        .field<&StartMenuVariables::circleBackgroundDark>("circleBackgroundDark")
        .field<&StartMenuVariables::mainCamera>("mainCamera")
        .field<&StartMenuVariables::mainPanel>("mainPanel")
        .field<&StartMenuVariables::lightGreenCameraColor>("lightGreenCameraColor")
        .runtime()
        .field<&StartMenuVariables::lightGreyTextColor>("lightGreyTextColor")
        .runtime()
        .field<&StartMenuVariables::darkGreenCameraColor>("darkGreenCameraColor")
        .runtime()
        .field<&StartMenuVariables::darkGreyTextColor>("darkGreyTextColor")
        .runtime()
        .field<&StartMenuVariables::vehicles>("vehicles")
        .field<&StartMenuVariables::circles>("circles")
        .field<&StartMenuVariables::dezOzurezText>("dezOzurezText");
}

void StartMenuVariables::OnStart() {
    engine::Engine& e = engine();
    engine::Prefs& prefs = e.prefs();
    if (scoreText) scoreText->text = "Best : " + std::to_string(PrefKeys::highestScore.get(prefs));
    // The button can be gone, since StartMenu destroys it at the largest size. Later price changes
    // are written by StoreMenu::BuySize, so once is enough here.
    if (engine::GameObject* buy = e.findWithTag("CircleBuyButton"))
        if (auto* price = buy->getComponentInChildren<engine::Text>())
            price->text = std::to_string(SavedValues::nextBallSizePrice(prefs));

    bool dark = Settings::darkTheme(prefs);
    // Text takes the opposite shade to the theme: light grey (0.9547) on dark, dark grey (0.2641)
    // on light.
    engine::Color text = dark ? lightGreyTextColor : darkGreyTextColor;
    MenuTheme::showBackdrop(mainPanel.get(), dark ? circleBackgroundDark : circleBackgroundLight);
    MenuTheme::paintTexts(mainPanel.get(), text);
    if (mainCamera) mainCamera->backgroundColor = dark ? darkGreenCameraColor : lightGreenCameraColor;
    // The panel, ball and vehicle passes use one colour, so their order among themselves does not
    // matter; only the label below must come after them.
    MenuTheme::paintTexts(circles.get(), text);
    MenuTheme::paintTexts(vehicles.get(), text);
    // Last, so its own colour wins wherever it lies.
    if (dezOzurezText)
        dezOzurezText->color =
            dark ? engine::Color{1.0f, 1.0f, 1.0f, 1.0f} : engine::Color{0.196f, 0.196f, 0.196f, 1.0f};
}

void StartMenuVariables::OnFrame() {
    engine::Prefs& prefs = engine().prefs();
    // Written before the early return, so a menu without a size label still shows its coins.
    if (mainMenuCoinText) mainMenuCoinText->text = std::to_string(PrefKeys::coin.get(prefs, 0));
    if (!circleFeatures) return;
    const int size = SavedValues::ballSize(prefs);
    // At or above the cap, so a stored size beyond it reads as the maximum too.
    if (size >= SavedValues::kLargestBallSize)
        circleFeatures->text = "Reached Max Size";
    else
        circleFeatures->text = "Size : " + std::to_string(size);
}

} // namespace game
