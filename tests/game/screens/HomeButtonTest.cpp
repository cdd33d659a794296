/*
 * Clicks the buttons of the "ads" fixture level and checks where each click leads. The home button
 * must load the scene with build index 0 and touch neither sounds nor time scale; the next button
 * must not set off the home button's action. A click only leaves the load pending, so a frame has
 * to run before the new scene can be checked.
 */
#include "game/screens/HomeButton.h"
#include "engine/prefs/Prefs.h"
#include "engine/scene/Engine.h"
#include "engine/ui/Button.h"
#include "game/audio/AudioManager.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace game;

namespace {

TEST(HomeButton, ItsButtonGoesToTheMainMenuLeavingMusicAndTimeAsTheyAre) {
    auto e = testsupport::makeEngine(
        {testsupport::fixtures() / "ads", testsupport::gameAssets(), testsupport::generatedAssets()});
    e->loadSceneNow("Level");
    testsupport::runFrames(*e, 1);
    auto* audio = e->findComponent<AudioManager>();
    // Set to a value other than the usual 1, so a click that reset the time would be noticed.
    e->time().setTimeScale(0.0f);

    e->findByPath("/Canvas/Home")->getComponent<engine::Button>()->Click();
    EXPECT_TRUE(e->sceneLoadPending());
    // GameMusic must be the one sound playing; a click sound or a switch of music would break the
    // comparison for its entry.
    for (const Sound& s : audio->sounds)
        EXPECT_EQ(s.source->isPlaying(), s.name == "GameMusic")
            << s.name << ": no click sound, no music call";
    testsupport::runFrames(*e, 1);
    EXPECT_EQ(e->sceneBuildIndex(), 0);
    EXPECT_EQ(e->time().timeScale(), 0.0f);
}

TEST(HomeButton, BindsOnlyOnceAndOnlyToItsOwnButton) {
    auto e = testsupport::makeEngine(
        {testsupport::fixtures() / "ads", testsupport::gameAssets(), testsupport::generatedAssets()});
    e->loadSceneNow("Level");
    // Several frames pass first, so a binding repeated in each frame or made on the wrong button
    // would have happened by the time of the click.
    testsupport::runFrames(*e, 3);
    e->findByPath("/Canvas/Next")->getComponent<engine::Button>()->Click();
    testsupport::runFrames(*e, 1);
    EXPECT_EQ(e->sceneName(), "Level 2") << "the next button's click is not the home button's";
}

} // namespace
