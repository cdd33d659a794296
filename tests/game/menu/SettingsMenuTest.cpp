/*
 * Drives the settings panel of the headless main menu and checks what each press leaves behind:
 * the stored preference, the tint of the option buttons, the colours of the scene and the sounds.
 * A test fills the preferences before the menu loads, or leaves them empty to get the defaults,
 * then opens the panel and clicks through it. Asking whether the click sound went off also
 * silences it, so a test asks once before a press to discard earlier clicks and again after it.
 */
#include "game/menu/SettingsMenu.h"
#include "engine/render/Camera.h"
#include "engine/ui/Joystick.h"
#include "game/menu/MenuTestSupport.h"
#include "game/menu/OptionLook.h"

#include <gtest/gtest.h>

using game::OptionLook;
using menutest::Menu;

namespace {

engine::Color cameraColour(Menu& m) {
    return m.at("/Main Camera").getComponent<engine::Camera>()->backgroundColor;
}
engine::Color textColour(Menu& m, std::string_view path) {
    return m.at(path).getComponent<engine::Text>()->color;
}
// The wanted colours are written with four decimals, so each channel may be off by 1e-4. The label
// tells which of a test's many colour checks failed.
void expectColour(engine::Color got, engine::Color want, const char* what) {
    EXPECT_NEAR(got.r, want.r, 1e-4f) << what;
    EXPECT_NEAR(got.g, want.g, 1e-4f) << what;
    EXPECT_NEAR(got.b, want.b, 1e-4f) << what;
    EXPECT_NEAR(got.a, want.a, 1e-4f) << what;
}

const engine::Color kLightText{0.9547f, 0.9547f, 0.9547f, 1.0f};
const engine::Color kDarkText{0.2641f, 0.2641f, 0.2641f, 1.0f};
// One label from each panel stands for its group: the vehicles, the balls and the main panel.
const char* kVehicleName = "/Canvas/Vehicles/Content/JetPanel/Name";
const char* kBallName = "/Canvas/Circles/Content/HatPanel/Name";
const char* kBest = "/Canvas/MainPanel/Best";

} // namespace

// The menu opens in the stored theme with the greens of its opening; the settings' switch uses greens
// of its own; the title keeps its own colours.
TEST(SettingsMenu, ThemesAtOpeningAndAfterASwitchEachWithTheirOwnGreens) {
    {
        // The mode has to be stored before the scene loads, because the opening look is what is
        // checked first.
        Menu dark([](engine::Prefs& p) { p.setString("selectedMode", "Dark"); });
        expectColour(cameraColour(dark), {0.0549f, 0.4392f, 0.0313f, 1}, "dark at opening");
        expectColour(textColour(dark, kVehicleName), kLightText, "vehicle texts");
        expectColour(textColour(dark, kBallName), kLightText, "ball texts");
        expectColour(textColour(dark, kBest), kLightText, "main panel texts");
        expectColour(textColour(dark, "/Canvas/Title"), {1, 1, 1, 1}, "the title");
        EXPECT_EQ(dark.at("/Canvas/MainPanel").getComponent<engine::Image>()->sprite.path,
                  "sprites/arena/ArenaDark.svg");
        // Alpha is set to 1 on both sides, so just the green is compared, whatever opacity the
        // cover has in this frame.
        engine::Color cover = dark.at("/Canvas/Opening").getComponent<engine::Image>()->color;
        expectColour({cover.r, cover.g, cover.b, 1}, {0.098f, 0.4352f, 0.0549f, 1},
                     "the opening cover's green");

        dark.click("/Canvas/Settings");
        // Discards any click left from opening the panel, so the next check speaks for the theme
        // button alone.
        dark.clicked();
        dark.clickTagged("LightModeButton");
        EXPECT_FALSE(dark.clicked()) << "the theme buttons make no sound";
        EXPECT_EQ(dark.prefs().getString("selectedMode", ""), "Light");
        expectColour(cameraColour(dark), {0.1568f, 0.7725f, 0.0901f, 1}, "light by the switch");
        expectColour(textColour(dark, kVehicleName), kDarkText, "vehicle texts");
        expectColour(textColour(dark, kBest), kDarkText, "main panel texts");
        expectColour(textColour(dark, "/Canvas/Title"), {0.196f, 0.196f, 0.196f, 1}, "the title");
        EXPECT_EQ(dark.at("/Canvas/MainPanel").getComponent<engine::Image>()->sprite.path,
                  "sprites/arena/ArenaLight.svg");
        EXPECT_EQ(dark.imageColor("LightModeButton"), OptionLook::selected);
        EXPECT_EQ(dark.imageColor("DarkModeButton"), OptionLook::unselected);

        // This may follow the Light press in the same frame, because the limit of one click a
        // frame holds for each button separately.
        dark.clickTagged("DarkModeButton");
        // Not the green of the opening: red is 0.098 here against 0.0549 there, so opening in dark
        // and switching to dark are checked apart.
        expectColour(cameraColour(dark), {0.098f, 0.4352f, 0.0549f, 1}, "dark by the switch");
        EXPECT_EQ(dark.imageColor("DarkModeButton"), OptionLook::selected);
    }

    // No mode is stored here, which also pins light as the default theme.
    Menu light;
    expectColour(cameraColour(light), {0.098f, 0.7803f, 0.0588f, 1}, "light at opening");
    light.click("/Canvas/Modes/Start");
    light.click("/Canvas/Modes/Endless");
    light.frames(1);
    // The closing cover has the green the switch gives light mode (red 0.1568), not the camera's
    // at opening (red 0.098).
    engine::Color cover = light.at("/Canvas/Closing").getComponent<engine::Image>()->color;
    expectColour({cover.r, cover.g, cover.b, 1}, {0.1568f, 0.7725f, 0.0901f, 1}, "the closing cover's green");
    expectColour(textColour(light, kVehicleName), kDarkText, "vehicle texts");
}

TEST(SettingsMenu, MusicAndSoundButtonsSwitchAndShowWhetherTheyAreOn) {
    Menu m([](engine::Prefs& p) {
        p.setInt("MusicEnabled", 0);
        p.setInt("SoundEnabled", 1);
    });
    m.click("/Canvas/Settings");
    EXPECT_TRUE(m.at("/Canvas/SettingsPanel").activeSelf());
    EXPECT_EQ(m.imageColor("MusicButton"), OptionLook::unselected) << "music off";
    EXPECT_EQ(m.imageColor("SoundButton"), OptionLook::selected) << "sound on";
    EXPECT_FALSE(m.sound("GameMusic").isPlaying());

    m.clicked();
    m.clickTagged("MusicButton");
    EXPECT_TRUE(m.clicked());
    // The fallback is the opposite of the wanted value, here and in the checks below, so a key
    // that was not stored fails the test.
    EXPECT_EQ(m.prefs().getInt("MusicEnabled", 0), 1);
    EXPECT_TRUE(m.sound("GameMusic").isPlaying());
    EXPECT_EQ(m.imageColor("MusicButton"), OptionLook::selected);
    // The player's next press comes in a later frame: a button clicks at most once a frame.
    m.frames(1);
    m.clickTagged("MusicButton");
    EXPECT_EQ(m.prefs().getInt("MusicEnabled", 1), 0);
    // Paused rather than stopped is what is asked for.
    EXPECT_TRUE(m.sound("GameMusic").isPaused());
    EXPECT_EQ(m.imageColor("MusicButton"), OptionLook::unselected);

    m.clicked();
    // Both presses of this button click by the setting held before the press: it was on before the
    // first, so that one sounds, and off before the second, so that one is silent.
    m.clickTagged("SoundButton");
    EXPECT_TRUE(m.clicked()) << "switching sound off still clicks";
    EXPECT_EQ(m.prefs().getInt("SoundEnabled", 1), 0);
    EXPECT_EQ(m.imageColor("SoundButton"), OptionLook::unselected);
    m.frames(1);
    m.clickTagged("SoundButton");
    EXPECT_FALSE(m.clicked()) << "switching it on is silent";
    EXPECT_EQ(m.prefs().getInt("SoundEnabled", 0), 1);
    EXPECT_EQ(m.imageColor("SoundButton"), OptionLook::selected);

    m.click("/Canvas/SettingsPanel/Card/Back");
    EXPECT_FALSE(m.at("/Canvas/SettingsPanel").activeSelf());
}

TEST(SettingsMenu, TheControlChoiceIsStoredSilentlyAndTheNextLevelDrivesByIt) {
    Menu m;
    m.click("/Canvas/Settings");
    EXPECT_EQ(m.imageColor("JoystickControllerButton"), OptionLook::selected)
        << "nothing stored: the joystick";
    m.clicked();
    m.clickTagged("ArrowControllerButton");
    EXPECT_FALSE(m.clicked());
    EXPECT_EQ(m.prefs().getString("SelectedController", ""), "arrows");
    EXPECT_EQ(m.imageColor("ArrowControllerButton"), OptionLook::selected);
    EXPECT_EQ(m.imageColor("JoystickControllerButton"), OptionLook::unselected);

    m.click("/Canvas/SettingsPanel/Card/Back");
    m.click("/Canvas/Modes/Start");
    m.click("/Canvas/Modes/Endless");
    // Forty frames of 1/60 s, about 0.67 s, leave time for the menu to close and the level to
    // load.
    m.frames(40);
    ASSERT_EQ(m.e->sceneName(), "Level Main");
    m.frames(2);
    // The look-up by path has to find the joystick although it is hidden, so a null here means it
    // is missing, not switched off.
    engine::GameObject* joystick = m.e->findByPath("/Canvas/Joystick");
    ASSERT_NE(joystick, nullptr);
    EXPECT_FALSE(joystick->activeSelf()) << "the arena steers by the screen halves, its joystick hidden";
    EXPECT_FALSE(joystick->getComponent<engine::Joystick>()->enabled());

    // Scene 0 is the main menu. The load does not happen on the spot, so frames must run before
    // its buttons can be clicked.
    m.e->loadScene(0);
    m.frames(2);
    m.click("/Canvas/Settings");
    m.clickTagged("JoystickControllerButton");
    EXPECT_EQ(m.prefs().getString("SelectedController", ""), "joystick");
    EXPECT_EQ(m.imageColor("ArrowControllerButton"), OptionLook::unselected);
}
