/*
 * Checks how GameVariables fills, colours and places the heads-up display of the "Hud" scene. The
 * tests feed it through stored preferences and two statics, MyTime::timeLeft and
 * EnemyWaveController::highScore, run a frame and compare the labels with what the scene authored.
 * The mode preference has to be written before the scene loads, while time, score and coins may
 * change between frames.
 */
#include "game/screens/GameVariables.h"
#include "engine/prefs/Prefs.h"
#include "engine/scene/Engine.h"
#include "engine/ui/RectLayout.h"
#include "engine/ui/Text.h"
#include "game/modes/EnemyWaveController.h"
#include "game/modes/MyTime.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>

using namespace game;

namespace {

// The colour the scene gives its labels, so a label that still has it was not painted.
const engine::Color kAuthored{1.0f, 0.0f, 0.0f, 1.0f};
const engine::Color kLightGrey{0.9547f, 0.9547f, 0.9547f, 1.0f};
const engine::Color kDarkGrey{0.196f, 0.196f, 0.196f, 1.0f};

class GameVariablesTest : public ::testing::Test {
protected:
    void SetUp() override {
        e = testsupport::makeEngine({testsupport::fixtures() / "screens", testsupport::gameAssets()});
        // A negative time is not written to the label, so the authored text stays until a test
        // sets a time of its own.
        MyTime::timeLeft = -1.0f;
        EnemyWaveController::highScore = 0;
    }
    // The statics outlive the engine, so they are put back for whichever test runs next in the
    // process.
    void TearDown() override {
        MyTime::timeLeft = 0.0f;
        EnemyWaveController::highScore = 0;
    }
    // Only stores the preferences, so call it before load().
    void challenge(int level) {
        e->prefs().setInt("isChallange", 1);
        e->prefs().setInt("level", level);
    }
    // Looks the label up on each call, so it stays right after a reload. The name must exist under
    // /Canvas, since nothing checks for null.
    engine::Text& label(const char* name) {
        return *e->findByPath(std::string("/Canvas/") + name)->getComponent<engine::Text>();
    }
    void load() {
        e->loadSceneNow("Hud");
        testsupport::runFrames(*e, 1);
    }
    std::unique_ptr<engine::Engine> e;
};

TEST_F(GameVariablesTest, LevelLabelHasTwoDigitsBelowTen) {
    for (auto [level, expected] :
         {std::pair{1, "Level : 01"}, {9, "Level : 09"}, {10, "Level : 10"}, {40, "Level : 40"}}) {
        challenge(level);
        // Loaded again for each level, so every case starts from the authored texts.
        load();
        EXPECT_EQ(label("Level").text, expected);
        EXPECT_EQ(label("Score").text, "authored score") << "the challenge mode has no score";
    }
}

TEST_F(GameVariablesTest, SecondsLeftRoundHalvesToEvenAndANegativeValueLeavesTheLabel) {
    challenge(3);
    load();
    // Ties go to the even number: 2.5 gives 2 where rounding up would give 3, and 3.5 gives 4. The
    // 60 comes last so that the negative case below starts from a text that -0.5 could not round
    // to.
    for (auto [seconds, expected] :
         {std::pair{2.5f, "2"}, {3.5f, "4"}, {0.4f, "0"}, {0.0f, "0"}, {59.6f, "60"}}) {
        MyTime::timeLeft = seconds;
        testsupport::runFrames(*e, 1);
        EXPECT_EQ(label("Time").text, expected) << seconds;
    }
    MyTime::timeLeft = -0.5f;
    testsupport::runFrames(*e, 1);
    EXPECT_EQ(label("Time").text, "60") << "a negative time is not shown";
    EXPECT_EQ(label("Score").text, "authored score");
}

TEST_F(GameVariablesTest, EndlessModeFollowsTheScoreAndBothModesTheStoredCoins) {
    e->prefs().setInt("coin", 42);
    e->loadSceneNow("Hud");
    // Cleared between the load and the first frame, so every frame of this test runs without a
    // time label.
    e->findComponent<GameVariables>()->timeText = nullptr; // the endless arena has no time label
    testsupport::runFrames(*e, 1);
    EXPECT_EQ(label("Coin").text, "42");
    EXPECT_EQ(label("Score").text, "0");
    EXPECT_EQ(label("Level").text, "authored level");
    // Both values change after the first frame and show one frame later, so they are read again
    // during play and not only at the start.
    EnemyWaveController::highScore = 7;
    e->prefs().setInt("coin", 45);
    testsupport::runFrames(*e, 1);
    EXPECT_EQ(label("Score").text, "7");
    EXPECT_EQ(label("Coin").text, "45");
}

TEST_F(GameVariablesTest, PinsTheJoystickToTheBottomLeftCorner) {
    load();
    auto* layout = e->findWithTag("Joystick")->getComponent<engine::RectLayout>();
    EXPECT_EQ(layout->anchorMin, (engine::Vec2{0.0f, 0.0f}));
    EXPECT_EQ(layout->anchorMax, (engine::Vec2{0.0f, 0.0f}));
    EXPECT_EQ(layout->anchoredPosition, (engine::Vec2{0.0f, 0.0f}));
    // The component keeps the layout it found, the same one that the "Joystick" tag leads to.
    EXPECT_EQ(e->findComponent<GameVariables>()->joystick.get(), layout);
}

// Filled by position in the table below, so the order of the four colours must match level, coin,
// time, score.
struct ColourCase {
    int challenge;
    const char* mode;
    engine::Color level, coin, time, score;
};

// Not built on GameVariablesTest, so it makes its own engine and does not reset the statics. Only
// colours are compared.
class GameVariablesColours : public ::testing::TestWithParam<ColourCase> {};

TEST_P(GameVariablesColours, PaintsOnlyTheLabelsTheModeUsesInTheThemesGrey) {
    const ColourCase& c = GetParam();
    auto e = testsupport::makeEngine({testsupport::fixtures() / "screens", testsupport::gameAssets()});
    e->prefs().setInt("isChallange", c.challenge);
    e->prefs().setString("selectedMode", c.mode);
    e->loadSceneNow("Hud");
    testsupport::runFrames(*e, 1);
    auto colour = [&](const char* name) {
        return e->findByPath(std::string("/Canvas/") + name)->getComponent<engine::Text>()->color;
    };
    EXPECT_EQ(colour("Level"), c.level);
    EXPECT_EQ(colour("Coin"), c.coin);
    EXPECT_EQ(colour("Time"), c.time);
    EXPECT_EQ(colour("Score"), c.score);
}

// A challenge paints level, coin and time, the endless mode coin and score. "Blue" gets the same
// dark grey as "Light", so of the modes tried only "Dark" selects the light one.
INSTANTIATE_TEST_SUITE_P(
    Themes, GameVariablesColours,
    ::testing::Values(ColourCase{1, "Dark", kLightGrey, kLightGrey, kLightGrey, kAuthored},
                      ColourCase{1, "Light", kDarkGrey, kDarkGrey, kDarkGrey, kAuthored},
                      ColourCase{0, "Dark", kAuthored, kLightGrey, kAuthored, kLightGrey},
                      ColourCase{0, "Blue", kAuthored, kDarkGrey, kAuthored, kDarkGrey},
                      // Neither 0 nor 1: colours as a challenge, texts as neither mode.
                      ColourCase{2, "Dark", kLightGrey, kLightGrey, kLightGrey, kAuthored}));

// The score is already 5 before the load, yet the label reads 0 after two frames: the start writes
// a plain 0 and no later frame copies the score over it.
TEST_F(GameVariablesTest, ModeNeitherZeroNorOneStartsTheScoreButNeverRefreshesIt) {
    e->prefs().setInt("isChallange", 2);
    EnemyWaveController::highScore = 5;
    load();
    testsupport::runFrames(*e, 1);
    EXPECT_EQ(label("Level").text, "authored level");
    EXPECT_EQ(label("Score").text, "0");
}

} // namespace
