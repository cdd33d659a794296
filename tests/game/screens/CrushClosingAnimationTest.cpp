/*
 * Covers the crash panel in two settings: a fixture scene, where ShowScore is called directly to
 * check the wording, and the real arena, where a forced collision checks the timing of its slide.
 * The wording depends on the mode, the stored best and the score of the run, which is passed
 * through a static field of EnemyWaveController.
 */
#include "game/screens/CrushClosingAnimation.h"
#include "engine/prefs/Prefs.h"
#include "engine/scene/Engine.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectLayout.h"
#include "engine/ui/Text.h"
#include "game/enemies/EnemyWaveController.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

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
