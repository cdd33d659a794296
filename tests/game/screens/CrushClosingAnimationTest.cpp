#include "game/screens/CrushClosingAnimation.h"
#include "engine/prefs/Prefs.h"
#include "engine/scene/Engine.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectLayout.h"
#include "engine/ui/Text.h"
#include "game/modes/EnemyWaveController.h"
#include "support/AdTestSupport.h"
#include "support/Shot.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <optional>

using namespace game;

namespace {

struct ScoreCase {
    int challenge;
    std::optional<int> best;
    int score;
    const char* text;
};

class CrushClosingAnimationScore : public ::testing::TestWithParam<ScoreCase> {
protected:
    // The score is static and outlives each test's engine, so it is set back to 0 to keep it out
    // of later tests.
    void TearDown() override { EnemyWaveController::highScore = 0; }
};

TEST_P(CrushClosingAnimationScore, ShowScoreWritesTheFirstLabelOfTheHiddenPanel) {
    const ScoreCase& c = GetParam();
    auto e = testsupport::makeEngine({testsupport::fixtures() / "screens", testsupport::gameAssets()});
    e->prefs().setInt("isChallange", c.challenge);
    if (c.best) e->prefs().setInt("highestScore", *c.best);
    e->loadSceneNow("Panels");
    // Despite its name this holds the score of the current run; the best one is the stored
    // highestScore.
    EnemyWaveController::highScore = c.score;
    engine::GameObject* panel = e->findByPath("/Canvas/Crush");
    panel->getComponent<CrushClosingAnimation>()->ShowScore();
    EXPECT_EQ(e->findByPath("/Canvas/Crush/First")->getComponent<engine::Text>()->text, c.text);
    EXPECT_EQ(e->findByPath("/Canvas/Crush/Second")->getComponent<engine::Text>()->text, "authored");
    EXPECT_EQ(e->prefs().getInt("highestScore", -1), c.best.value_or(-1)) << "the panel stores nothing";
}

// A record needs strictly more than the stored best: 15 beats 12 but not 15. A missing best counts
// as 0, so a score of 0 is no record. In challenge mode the authored text stays.
INSTANTIATE_TEST_SUITE_P(Scores, CrushClosingAnimationScore,
                         ::testing::Values(ScoreCase{0, 12, 15, "New High Score\n15"},
                                           ScoreCase{0, 15, 15, "Score: 15\nHigh Score: 15"},
                                           ScoreCase{0, 20, 15, "Score: 15\nHigh Score: 20"},
                                           ScoreCase{0, std::nullopt, 0, "Score: 0\nHigh Score: 0"},
                                           ScoreCase{1, 12, 15, "authored"}));

} // namespace

// In the endless arena the panel waits off screen for a second after the crash, so the player sees
// what hit the vehicle and the crash effect, and then slides in.
TEST(CrushClosingAnimation, TheArenaPanelHoldsBackWhileTheCrashIsSeen) {
    auto e = testsupport::makeEngine({testsupport::gameAssets(), testsupport::generatedAssets()});
    e->loadSceneNow("Level Main");
    testsupport::runFrames(*e, 5);
    engine::GameObject* vehicle = e->findWithTag("Player");
    engine::GameObject* enemy = e->findWithTag("Obstacle");
    ASSERT_TRUE(vehicle && enemy);
    // Putting the vehicle on top of an obstacle forces the crash, and two frames let it be
    // noticed.
    vehicle->setPosition(enemy->position());
    testsupport::runFrames(*e, 2);
    engine::GameObject* panel = e->findByPath("/Canvas/CrashPanel");
    ASSERT_TRUE(panel->activeSelf()) << "crashed";
    auto* layout = panel->getComponent<engine::RectLayout>();
    auto* image = panel->getComponent<engine::Image>();

    testsupport::runFrames(*e, 54); // 0.9 s after the crash
    EXPECT_LE(layout->anchoredPosition.y, -1500.0f) << "still below the screen";
    EXPECT_EQ(image->color.a, 0.0f);
    testsupport::runFrames(*e, 36); // 1.5 s
    // The 54 and 36 frames add up to 90, or 1.5 s. The slide has ended by then, so exact values
    // can be compared.
    EXPECT_EQ(layout->anchoredPosition.y, 0.0f) << "in place";
    EXPECT_EQ(image->color.a, 1.0f);
}

namespace {

// --- the crash panel in the game ---------------------------------------------------------------------

const nlohmann::json& objectAt(const nlohmann::json& dump, const std::string& path) {
    for (const auto& o : dump["objects"])
        if (o["path"] == path) return o;
    throw std::runtime_error("no object " + path);
}

bool soundPlaying(const nlohmann::json& dump, const std::string& clip) {
    for (const auto& s : dump["sounds"])
        if (s["clip"] == clip) return s["playing"].get<bool>();
    return false;
}

class CrashPanelBest : public ::testing::TestWithParam<bool> {};

// Seed 1 in the endless arena: a left turn, then down and left, swings the ball through two enemies
// before the vehicle meets one just before frame 300. With no best stored that is a new best: as the
// panel arrives (1.45 s after the crash) a "New best!" badge pops up at its top on turning rays,
// with a cheer. Short of the stored best there is none of it.
TEST_P(CrashPanelBest, ANewBestIsCelebratedAsThePanelArrives) {
    const bool newBest = GetParam();
    testsupport::TempDir dir;
    std::string prefs = (dir.path() / "prefs.sqlite3").string();
    if (!newBest) engine::Prefs::open(prefs)->setInt("highestScore", 999);
    auto at = [&](int frame) { return (dir.path() / ("f" + std::to_string(frame) + ".json")).string(); };
    auto shot = (dir.path() / "panel.png").string();
    auto script = dir.write("run.txt", "210 joystick -1 0\n240 joystick -0.7 -0.7\n300 dump " + at(300) +
                                           "\n392 dump " + at(392) + "\n420 dump " + at(420) +
                                           "\n420 screenshot " + shot + "\n");
    ASSERT_EQ(testsupport::runGame({"--headless", "--scene", "Level Main", "--seed", "1", "--frames", "421",
                                    "--prefs", prefs, "--script", script.string()}),
              0);
    nlohmann::json crashed = nlohmann::json::parse(testsupport::readFile(at(300)));
    ASSERT_TRUE(objectAt(crashed, "/Canvas/CrashPanel")["activeInHierarchy"].get<bool>());
    ASSERT_GE(crashed["counters"]["EnemyWaveController.highScore"].get<int>(), 1);

    nlohmann::json arriving = nlohmann::json::parse(testsupport::readFile(at(392)));
    EXPECT_EQ(soundPlaying(arriving, "LevelWonSound"), newBest) << "the cheer";
    nlohmann::json arrived = nlohmann::json::parse(testsupport::readFile(at(420)));
    EXPECT_EQ(objectAt(arrived, "/Canvas/CrashPanel/NewBest")["activeInHierarchy"].get<bool>(), newBest);

    // The badge's lavender (#c4b5fd, behind its dark words) at the panel's top, half way across the
    // 540 x 960 view.
    testsupport::Shot png(shot);
    ASSERT_TRUE(png.ok());
    int violet = 0;
    for (int y = 170; y < 225; ++y)
        for (int x = 160; x < 380; ++x) {
            SDL_Color c = png.at(x, y);
            violet += std::abs(c.r - 196) < 12 && std::abs(c.g - 181) < 12 && std::abs(c.b - 253) < 12;
        }
    if (newBest)
        EXPECT_GT(violet, 2000) << "the badge shows";
    else
        EXPECT_EQ(violet, 0);
}

INSTANTIATE_TEST_SUITE_P(Best, CrashPanelBest, ::testing::Bool());

} // namespace
