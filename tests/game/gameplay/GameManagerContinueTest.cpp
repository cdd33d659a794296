#include "engine/core/Log.h"
#include "engine/physics/CircleCollider2D.h"
#include "engine/physics/Collider2D.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/Engine.h"
#include "engine/ui/Button.h"
#include "game/audio/AudioManager.h"
#include "game/gameplay/GameManager.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace game;

namespace {

/// The small level of tests/fixtures/ads, started, with the music switch as given.
struct Level {
    std::unique_ptr<engine::Engine> e = testsupport::makeEngine(
        {testsupport::fixtures() / "ads", testsupport::gameAssets(), testsupport::generatedAssets()});
    GameManager* manager = nullptr;

    explicit Level(int music) {
        e->prefs().setInt("MusicEnabled", music);
        e->loadSceneNow("Level");
        testsupport::runFrames(*e, 1);
        manager = e->findWithTag("GameManager")->getComponent<GameManager>();
    }
    engine::AudioSource& source(const char* name) {
        for (const Sound& s : e->findComponent<AudioManager>()->sounds)
            if (s.name == name) return *s.source;
        throw std::runtime_error(std::string("no sound ") + name);
    }
    /// The end of a run as the crash leaves it: vehicle hidden and not collidable, turned, elsewhere.
    void crash() {
        engine::GameObject* vehicle = e->findWithTag("Player");
        engine::GameObject* ball = e->findWithTag("Circle");
        vehicle->setPosition({4.0f, 7.0f, 0.0f});
        vehicle->setRotation(135.0f);
        vehicle->getComponent<engine::SpriteRenderer>()->setEnabled(false);
        for (auto* c : vehicle->getComponents<engine::Collider2D>())
            c->setEnabled(false);
        ball->getComponent<engine::Collider2D>()->setEnabled(false);
        e->findByPath("/Canvas/CrashPanel")->setActive(true);
        e->findByPath("/Canvas/TimePanel")->setActive(true);
    }
};

class GameManagerContinue : public ::testing::TestWithParam<int> {};

TEST_P(GameManagerContinue, PutsTheVehicleBackAtTheStartHeadingUpVisibleAndCollidableWithBothPanelsHidden) {
    Level level(GetParam());
    engine::GameObject* vehicle = level.e->findWithTag("Player");
    engine::GameObject* ball = level.e->findWithTag("Circle");
    // A second collider of the vehicle is not the continue's business.
    auto* extra = vehicle->addComponent<engine::CircleCollider2D>();
    level.crash();
    level.source("GameMusic").play();

    level.manager->ContinueMainLevel();

    EXPECT_EQ(level.manager->player.get(), vehicle) << "the live vehicle, found by its tag";
    EXPECT_EQ(level.manager->circle.get(), ball);
    EXPECT_EQ(vehicle->position(), (engine::Vec3{1.0f, -6.0f, 0.0f}));
    EXPECT_EQ(ball->position(), (engine::Vec3{1.0f, -11.0f, 0.0f}));
    EXPECT_EQ(vehicle->rotation(), 0.0f);
    EXPECT_EQ(vehicle->up(), (engine::Vec2{0.0f, 1.0f}));
    EXPECT_TRUE(vehicle->getComponent<engine::SpriteRenderer>()->enabled());
    EXPECT_TRUE(vehicle->getComponent<engine::Collider2D>()->enabled());
    EXPECT_FALSE(extra->enabled());
    EXPECT_TRUE(ball->getComponent<engine::Collider2D>()->enabled());
    EXPECT_FALSE(level.e->findByPath("/Canvas/CrashPanel")->activeSelf());
    EXPECT_FALSE(level.e->findByPath("/Canvas/TimePanel")->activeSelf());
    EXPECT_EQ(level.manager->timeClosingAnim.get(), level.e->findByPath("/Canvas/TimePanel"));

    // Only the level music starts; the menu music is the ad's business.
    EXPECT_EQ(level.source("GameMusic2").isPlaying(), GetParam() == 1);
    EXPECT_TRUE(level.source("GameMusic").isPlaying());

    // The vehicle drives on from there, straight up.
    testsupport::runFrames(*level.e, 30);
    EXPECT_NEAR(vehicle->position().x, 1.0f, 1e-3f);
    EXPECT_GT(vehicle->position().y, -6.0f);
}

INSTANTIATE_TEST_SUITE_P(Music, GameManagerContinue, ::testing::Values(1, 0));

TEST(GameManagerContinue, AHiddenPanelIsNotFoundAndStaysAsItWas) {
    Level level(1);
    level.crash();
    level.e->findByPath("/Canvas/TimePanel")->setActive(false);
    level.manager->timeClosingAnim = level.e->findByPath("/Canvas/TimePanel");
    level.manager->ContinueMainLevel();
    EXPECT_FALSE(level.manager->timeClosingAnim) << "searches see only what shows";
    EXPECT_FALSE(level.e->findByPath("/Canvas/CrashPanel")->activeSelf());
}

struct NextCase {
    std::optional<int> level; // nothing stored when empty
    const char* scene;
    bool warned;
};

class GameManagerNextLevel : public ::testing::TestWithParam<NextCase> {};

// The stored level has moved on after a won level, so its scene (build index level + 1) is the next
// one; while that scene does not exist yet the running one is played again.
TEST_P(GameManagerNextLevel, LoadsTheStoredLevelsSceneOrWhileItIsMissingTheRunningOneWithAWarning) {
    const NextCase& c = GetParam();
    Level level(1);
    if (c.level) level.e->prefs().setInt("level", *c.level);
    level.source("GameMusic").play();
    engine::LogCapture log;
    level.manager->LoadNextLevel();
    EXPECT_EQ(log.contains("no scene for challenge level"), c.warned);
    if (c.warned) {
        EXPECT_TRUE(log.contains("(build index " + std::to_string(*c.level + 1) + ")"));
    }

    // The music switch: the menu music fades out over 0.5 s, the level music in over 1.5 s.
    // A fade's first step runs as it starts, so it has just left silence.
    EXPECT_LT(level.source("GameMusic2").volume, 0.5f / 60.0f);
    EXPECT_TRUE(level.source("GameMusic2").isPlaying());
    testsupport::runFrames(*level.e, 15);
    EXPECT_EQ(level.e->sceneName(), c.scene);
    EXPECT_TRUE(level.source("GameMusic").isPlaying()) << "still fading out";
    EXPECT_GT(level.source("GameMusic2").volume, 0.0f);
    testsupport::runFrames(*level.e, 20);
    EXPECT_TRUE(level.source("GameMusic").isPaused());
}

INSTANTIATE_TEST_SUITE_P(Levels, GameManagerNextLevel,
                         ::testing::Values(NextCase{std::nullopt, "Level 2", false},
                                           NextCase{1, "Level 2", false}, NextCase{2, "Level", true},
                                           NextCase{40, "Level", true}, NextCase{-3, "Level", true}));

TEST(GameManagerNextLevel, WithMusicOffChangesNoMusic) {
    Level level(0);
    level.source("GameMusic").play();
    level.manager->LoadNextLevel();
    testsupport::runFrames(*level.e, 40);
    EXPECT_TRUE(level.source("GameMusic").isPlaying());
    EXPECT_FALSE(level.source("GameMusic2").isPlaying());
}

} // namespace
