/*
 * Carries out the clicks of the settings panel and keeps each choice in the preferences. Both
 * theme handlers go through paint, which stores the theme and recolours the panels, the camera and
 * the two theme buttons in one go. The music and sound handlers read the stored flag and write the
 * switched value, so the preference itself is the toggle's state and no copy is kept here.
 */
#include "game/menu/SettingsMenu.h"

#include "engine/prefs/Prefs.h"
#include "engine/scene/Engine.h"
#include "game/audio/AudioManager.h"
#include "game/audio/ClickSound.h"
#include "game/menu/MenuTheme.h"
#include "game/menu/OptionLook.h"
#include "game/state/PrefKeys.h"
#include "game/state/Settings.h"

namespace game {

ENGINE_REGISTER_COMPONENT(SettingsMenu)

void SettingsMenu::describe(engine::TypeBuilder<SettingsMenu>& t) {
    t.field<&SettingsMenu::settingsMenu>("settingsMenu")
        .field<&SettingsMenu::circleBackgroundLight>("circleBackgroundLight")
        .field<&SettingsMenu::circleBackgroundDark>("circleBackgroundDark")
        .field<&SettingsMenu::mainCamera>("mainCamera")
        .field<&SettingsMenu::mainPanel>("mainPanel")
        .field<&SettingsMenu::lightGreenColor>("lightGreenColor")
        .runtime()
        .field<&SettingsMenu::lightGreyColor>("lightGreyColor")
        .runtime()
        .field<&SettingsMenu::darkGreenColor>("darkGreenColor")
        .runtime()
        .field<&SettingsMenu::darkGreyColor>("darkGreyColor")
        .runtime()
        .field<&SettingsMenu::vehicles>("vehicles")
        .field<&SettingsMenu::circles>("circles")
        .field<&SettingsMenu::dezOzurezText>("dezOzurezText")
        .op<&SettingsMenu::BackToMainMenu>("BackToMainMenu")
        .op<&SettingsMenu::LightMode>("LightMode")
        .op<&SettingsMenu::DarkMode>("DarkMode")
        .op<&SettingsMenu::PlayPauseMusic>("PlayPauseMusic")
        .op<&SettingsMenu::PlayPauseSound>("PlayPauseSound");
}

void SettingsMenu::BackToMainMenu() {
    ClickSound::play(engine());
    if (settingsMenu) settingsMenu->setActive(false);
}

// Text takes the grey that stands out from the theme: light grey on dark, dark grey on light.
void SettingsMenu::paint(bool dark) {
    engine::Color text = dark ? lightGreyColor : darkGreyColor;
    MenuTheme::paintTexts(circles.get(), text);
    MenuTheme::paintTexts(vehicles.get(), text);
    // Before the main panel's texts: inside the main panel it ends up in the panel's colour.
    if (dezOzurezText)
        dezOzurezText->color =
            dark ? engine::Color{1.0f, 1.0f, 1.0f, 1.0f} : engine::Color{0.196f, 0.196f, 0.196f, 1.0f};
    Settings::setTheme(engine().prefs(), dark);
    MenuTheme::showBackdrop(mainPanel.get(), dark ? circleBackgroundDark : circleBackgroundLight);
    MenuTheme::paintTexts(mainPanel.get(), text);
    if (mainCamera) mainCamera->backgroundColor = dark ? darkGreenColor : lightGreenColor;
    // The two buttons are looked up by tag on each change. They get opposite values, so one looks
    // chosen and the other not; paint ignores a null.
    OptionLook::paint(engine().findWithTag("LightModeButton"), !dark);
    OptionLook::paint(engine().findWithTag("DarkModeButton"), dark);
}

void SettingsMenu::LightMode() {
    paint(false);
}

void SettingsMenu::DarkMode() {
    paint(true);
}

// MusicButton::ChangeColor has to run before this on the same click, since it predicts the new
// look from the flag that is switched here.
void SettingsMenu::PlayPauseMusic() {
    ClickSound::play(engine());
    engine::Prefs& prefs = engine().prefs();
    auto* audio = engine().findComponent<AudioManager>();
    // Only 1 counts as on: a stored 1 becomes 0, and any other value becomes 1. The flag is
    // switched even when no audio manager is found.
    if (PrefKeys::musicEnabled.get(prefs) == 1) {
        if (audio) audio->Pause("GameMusic");
        PrefKeys::musicEnabled.set(prefs, 0);
    } else {
        if (audio) audio->Play("GameMusic");
        PrefKeys::musicEnabled.set(prefs, 1);
    }
}

void SettingsMenu::PlayPauseSound() {
    // Tested before the switch: turning sound off still clicks, turning it on is silent.
    ClickSound::play(engine());
    engine::Prefs& prefs = engine().prefs();
    // The argument 1 matches the read in SoundButton::ChangeColor; both must see the same value,
    // or the button's look and the stored flag would disagree.
    PrefKeys::soundEnabled.set(prefs, PrefKeys::soundEnabled.get(prefs, 1) == 1 ? 0 : 1);
}

} // namespace game
