/*
 * Clicks the Next button of a small level and checks which scene follows, what is logged and how
 * the music changes over. Level number and music switch go into the prefs before the scene loads;
 * with music on, the click starts a cross-fade from GameMusic to GameMusic2.
 */
#include "game/screens/NextButton.h"
#include "engine/core/Log.h"
#include "engine/prefs/Prefs.h"
#include "engine/scene/Engine.h"
#include "engine/ui/Button.h"
#include "game/audio/AudioManager.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <climits>

using namespace game;

namespace {

struct NextCase {
    int level;
    int music;
    const char* scene;
};

class NextButtonClick : public ::testing::TestWithParam<NextCase> {};

TEST_P(NextButtonClick, LoadsTheStoredLevelsSceneWithTheMusicSwitchAndNoClick) {
    const NextCase& c = GetParam();
    auto e = testsupport::makeEngine(
        {testsupport::fixtures() / "ads", testsupport::gameAssets(), testsupport::generatedAssets()});
    e->prefs().setInt("MusicEnabled", c.music);
    e->prefs().setInt("level", c.level);
    e->loadSceneNow("Level");
    testsupport::runFrames(*e, 1);
    // Fetched before the click and still used after the next scene is in, so the AudioManager has
    // to outlive the load.
    auto* audio = e->findComponent<AudioManager>();
    auto source = [&](const char* name) -> engine::AudioSource& {
        for (const Sound& s : audio->sounds)
            if (s.name == name) return *s.source;
        throw std::runtime_error(name);
    };
    source("GameMusic").play();

    engine::LogCapture log;
    e->findByPath("/Canvas/Next")->getComponent<engine::Button>()->Click();
    // The test starts in Level, so a case that expects Level has no next scene, and only then must
    // the message appear.
    EXPECT_EQ(log.contains("no scene for challenge level"), std::string(c.scene) == "Level");
    EXPECT_FALSE(source("ButtonSound").isPlaying());
    EXPECT_EQ(source("GameMusic2").isPlaying(), c.music == 1);
    // At 60 frames a second this is about 0.58 s: past the 0.5 s fade-out, still inside the 1.5 s
    // fade-in.
    testsupport::runFrames(*e, 35);
    EXPECT_EQ(e->sceneName(), c.scene);
    EXPECT_EQ(source("GameMusic").isPaused(), c.music == 1) << "faded out over 0.5 s";
    if (c.music == 1) {
        // 35 frames of a 90-frame fade, and the step it took as it started.
        EXPECT_NEAR(source("GameMusic2").volume, 0.5f * 36.0f / 90.0f, 1e-4f) << "1.5 s fade-in";
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, NextButtonClick,
                         ::testing::Values(NextCase{1, 1, "Level 2"}, NextCase{1, 0, "Level 2"},
                                           NextCase{2, 1, "Level"},
                                           // An edited save: the build index must not overflow.
                                           NextCase{INT_MAX, 1, "Level"}));

} // namespace
