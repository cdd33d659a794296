#include "engine/prefs/Prefs.h"
#include "engine/render/Display.h"
#include "engine/scene/Engine.h"
#include "support/Shot.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdlib>
#include <functional>

// The arrows scheme as a player's thumbs meet it: a finger held on either half of the screen turns the
// vehicle that way.

namespace {

using engine::Vec2;

/// The endless arena in the arrows scheme at 540 x 960, with the user interface's routing of touches,
/// fed finger by finger as the window's event pump feeds it.
struct Thumbs {
    std::unique_ptr<engine::Engine> e;
    Thumbs() {
        e = testsupport::makeEngine({testsupport::gameAssets(), testsupport::generatedAssets()}, 3);
        e->prefs().setString("SelectedController", "arrows");
        e->addSystem(engine::Display::create(true, 540, 960));
        e->input().setScreenSize(540, 960);
        e->loadSceneNow("Level Main");
        frames(30);
    }
    /// One frame, with `touch` done to the input before it as the event pump would.
    void frame(const std::function<void(engine::Input&)>& touch = {}) {
        e->input().beginFrame();
        if (touch) touch(e->input());
        e->frame(1.0f / 60.0f);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            frame();
    }
    float heading() const { return e->findWithTag("Player")->rotation(); }
    /// How far the heading turns over `n` frames, degrees, counter-clockwise positive.
    float turnOver(int n) {
        float from = heading();
        frames(n);
        return std::fmod(heading() - from + 540.0f, 360.0f) - 180.0f;
    }
};

constexpr Vec2 kLeft{100.0f, 600.0f};
constexpr Vec2 kRight{440.0f, 600.0f};
/// The pause button's middle: 116 reference pixels in from the top-right corner, half that here.
constexpr Vec2 kPause{482.0f, 57.0f};

// Hold left, press right, lift left: the right thumb alone steers now, and turns right. Lifting the
// thumb that steers hands back to the one still down; with none down the vehicle goes straight.
TEST(ArrowsScheme, TheLatestThumbDownSteersAndHandsBackWhenItLifts) {
    Thumbs t;
    t.frame([](engine::Input& in) { in.touchDown(1, kLeft); });
    EXPECT_GT(t.turnOver(20), 10.0f) << "left thumb: turns left";
    t.frame([](engine::Input& in) { in.touchDown(2, kRight); });
    EXPECT_LT(t.turnOver(20), -10.0f) << "right thumb pressed over it: turns right";
    t.frame([](engine::Input& in) { in.touchUp(1); });
    EXPECT_LT(t.turnOver(20), -10.0f) << "left thumb lifted, right still down: turns right";
    t.frame([](engine::Input& in) { in.touchDown(3, kLeft); });
    t.frame([](engine::Input& in) { in.touchUp(3); });
    EXPECT_LT(t.turnOver(20), -10.0f) << "a left tap over it handed back to the right thumb";
    t.frame([](engine::Input& in) { in.touchUp(2); });
    EXPECT_NEAR(t.turnOver(20), 0.0f, 0.01f) << "no thumb: straight on";
}

// A second finger on the pause button while a thumb steers pauses the game, and steers nothing while
// it is on the button (it lies on the right half; the vehicle keeps turning left).
TEST(ArrowsScheme, ASecondFingerOnThePauseButtonWhileSteeringPauses) {
    Thumbs t;
    t.frame([](engine::Input& in) { in.touchDown(1, kLeft); });
    t.frames(10);
    t.frame([](engine::Input& in) { in.touchDown(2, kPause); });
    EXPECT_GT(t.turnOver(10), 3.0f) << "the finger on the button does not turn it right";
    t.frame([](engine::Input& in) { in.touchUp(2); });
    t.frames(2);
    EXPECT_TRUE(t.e->findByPath("/Canvas/PausePanel")->activeSelf());
    EXPECT_EQ(t.e->time().timeScale(), 0.0f);
}

nlohmann::json readDump(const std::filesystem::path& p) {
    return nlohmann::json::parse(testsupport::readFile(p));
}

const nlohmann::json& objectAt(const nlohmann::json& dump, const std::string& path) {
    for (const auto& o : dump["objects"])
        if (o["path"] == path) return o;
    throw std::runtime_error("no object " + path);
}

/// The endless arena through the real program, seed 3, in `controller`'s scheme.
void play(const testsupport::TempDir& dir, const std::string& controller, const std::string& script,
          int frames) {
    std::string prefs = (dir.path() / (controller + ".sqlite3")).string();
    engine::Prefs::open(prefs)->setString("SelectedController", controller);
    auto file = dir.write(controller + ".txt", script);
    ASSERT_EQ(testsupport::runGame({"--headless", "--scene", "Level Main", "--seed", "3", "--frames",
                                    std::to_string(frames), "--prefs", prefs, "--script", file.string()}),
              0);
}

// No joystick on screen in the arrows scheme; instead, for the first seconds of a run, the two halves
// show faintly with their arrows, and then go. The joystick scheme shows neither.
TEST(ArrowsScheme, TheHalvesShowFaintlyForTheFirstSecondsInPlaceOfTheJoystick) {
    testsupport::TempDir dir;
    auto at = [&](const std::string& name) { return dir.path() / name; };
    for (const char* scheme : {"arrows", "joystick"}) {
        std::string s = scheme;
        play(dir, s,
             "90 screenshot " + at(s + ".png").string() + "\n90 dump " + at(s + "90.json").string() +
                 "\n400 dump " + at(s + "400.json").string() + "\n",
             400);
    }
    nlohmann::json early = readDump(at("arrows90.json"));
    EXPECT_FALSE(objectAt(early, "/Canvas/Joystick")["activeInHierarchy"].get<bool>());
    ASSERT_TRUE(objectAt(early, "/Canvas/ArrowHalves")["activeInHierarchy"].get<bool>());
    for (const char* half : {"/Canvas/ArrowHalves/Left", "/Canvas/ArrowHalves/Right"}) {
        float alpha = 0.0f;
        for (const auto& c : objectAt(early, half)["components"])
            if (c["type"] == "Image") alpha = c["fields"]["color"][3].get<float>();
        EXPECT_GT(alpha, 0.05f) << half;
        EXPECT_LT(alpha, 0.3f) << half << ": faint, the arena shows through";
    }
    EXPECT_FALSE(
        objectAt(readDump(at("arrows400.json")), "/Canvas/ArrowHalves")["activeInHierarchy"].get<bool>())
        << "gone after the first seconds";
    nlohmann::json stick = readDump(at("joystick90.json"));
    EXPECT_TRUE(objectAt(stick, "/Canvas/Joystick")["activeInHierarchy"].get<bool>());
    EXPECT_FALSE(objectAt(stick, "/Canvas/ArrowHalves")["activeInHierarchy"].get<bool>());

    // The same seed draws the same arena: the pictures differ where the left half's arrow is drawn.
    testsupport::Shot arrows(at("arrows.png").string()), joystick(at("joystick.png").string());
    ASSERT_TRUE(arrows.ok() && joystick.ok());
    int differ = 0;
    for (int y = 600; y < 690; ++y)
        for (int x = 90; x < 180; ++x) {
            SDL_Color a = arrows.at(x, y), b = joystick.at(x, y);
            differ += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 60;
        }
    EXPECT_GT(differ, 300) << "the left arrow shows";
}

// Fingers in a script: two at once, as on a phone.
TEST(ArrowsScheme, ScriptedFingersHandOverToo) {
    testsupport::TempDir dir;
    auto at = [&](const std::string& name) { return (dir.path() / name).string(); };
    play(dir, "arrows",
         "40 touch 1 down 100 600\n60 touch 2 down 440 600\n61 dump " + at("a.json") +
             "\n80 touch 1 up\n100 dump " + at("b.json") + "\n",
         101);
    auto heading = [&](const std::string& name) {
        const nlohmann::json dump = readDump(at(name));
        for (const auto& o : dump["objects"])
            if (o["tag"] == "Player") return o["rotation"].get<float>();
        return -1.0f;
    };
    EXPECT_GT(heading("a.json"), 10.0f) << "the left thumb turned it left";
    float turned = std::fmod(heading("b.json") - heading("a.json") + 540.0f, 360.0f) - 180.0f;
    EXPECT_LT(turned, -10.0f) << "the right thumb took over and turned it right";
}

} // namespace
