#pragma once

namespace engine {
class Prefs;
}

namespace game {

/// The theme and the driving control as the settings store them, tested the way their readers test
/// them. A stored theme that is neither "Light" nor "Dark" (an edited store) fails both theme tests:
/// what reads "dark" takes the light look while what reads "light" takes the dark one.
class Settings {
public:
    /// "selectedMode" reads "Dark": the panels, covers, HUD and menu take their dark look.
    static bool darkTheme(const engine::Prefs& prefs);
    /// "selectedMode" reads "Light": what the arena's backdrop and the snow power-up test for.
    static bool lightTheme(const engine::Prefs& prefs);
    /// Stores "Dark" or "Light".
    static void setTheme(engine::Prefs& prefs, bool dark);
    /// "SelectedController" reads "arrows": the halves of the screen steer. Any other value is the
    /// joystick.
    static bool arrowsChosen(const engine::Prefs& prefs);
    /// Stores "arrows" or "joystick".
    static void setArrows(engine::Prefs& prefs, bool arrows);
};

} // namespace game
