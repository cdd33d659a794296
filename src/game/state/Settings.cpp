/*
 * Turns the stored theme and control strings into booleans and back; the setters write exactly the
 * spellings that the getters compare with, case included.
 */
#include "game/state/Settings.h"

#include "game/state/PrefKeys.h"

namespace game {

bool Settings::darkTheme(const engine::Prefs& prefs) {
    return PrefKeys::selectedMode.get(prefs) == "Dark";
}

bool Settings::lightTheme(const engine::Prefs& prefs) {
    return PrefKeys::selectedMode.get(prefs) == "Light";
}

void Settings::setTheme(engine::Prefs& prefs, bool dark) {
    PrefKeys::selectedMode.set(prefs, dark ? "Dark" : "Light");
}

bool Settings::arrowsChosen(const engine::Prefs& prefs) {
    // A missing key reads "joystick", so this is false until "arrows" is stored.
    return PrefKeys::selectedController.get(prefs) == "arrows";
}

void Settings::setArrows(engine::Prefs& prefs, bool arrows) {
    PrefKeys::selectedController.set(prefs, arrows ? "arrows" : "joystick");
}

} // namespace game
