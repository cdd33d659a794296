/*
 * Runs the challenge clock frame by frame in a loaded scene and checks what changes once it drops
 * below MyTime::kTimeUpAt, and again after a continue. Each test builds a Level, which sets the
 * preferences, loads the scene and then looks up the clock, vehicle, panel, label and sounds. The
 * tests move time on through frames(), so they count frames to stand just before and just after
 * the limit. MyTime::timeLeft is static and is read through the class.
 */
#include "game/modes/MyTime.h"

#include "engine/physics/CircleCollider2D.h"
#include "engine/physics/Collider2D.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/Text.h"
#include "game/audio/AudioManager.h"
#include "game/enemies/EnemiesTestSupport.h"
#include "game/gameplay/GameManager.h"

#include <gtest/gtest.h>

using namespace game;

using enemiestest::object;

namespace {

/// The "Challenge" fixture: a clock of 2.01 s, so the half second left falls between frames 90 and 91.
struct Level {
    std::unique_ptr<engine::Engine> e = enemiestest::makeEngine(3);
    // Borrowed from the scene that e holds, so it must not be used after another scene is loaded.
    MyTime* clock = nullptr;

    // The preferences are written before the scene loads, so its components already find them when
    // they start. Music stays on in both sound cases.
    explicit Level(int sound) {
        e->prefs().setInt("SoundEnabled", sound);
        e->prefs().setInt("MusicEnabled", 1);
        e->prefs().setInt("isChallange", 1);
        e->loadSceneNow("Challenge");
        clock = e->findWithTag("TimeText")->getComponent<MyTime>();
    }
    void frames(int n) { testsupport::runFrames(*e, n); }
    engine::GameObject& vehicle() { return *e->findWithTag("Player"); }
    bool vehicleShown() { return vehicle().getComponent<engine::SpriteRenderer>()->enabled(); }
    bool panelShown() { return object(*e, "/Canvas/TimePanel").activeSelf(); }
    std::string shown() { return object(*e, "/Canvas/Hud/Time").getComponent<engine::Text>()->text; }
    // An unknown name throws, so a misspelt sound fails the test with that name instead of giving
    // a null source.
    engine::AudioSource& sound(const char* name) {
        for (const Sound& s : e->findComponent<AudioManager>()->sounds)
            if (s.name == name) return *s.source;
        throw std::runtime_error(name);
    }
};

} // namespace

class MyTimeUp : public ::testing::TestWithParam<int> {};

TEST_P(MyTimeUp, EndsTheRunWithHalfASecondLeftAndTheClockRunsOn) {
    Level level(GetParam());
    // A second collider of the vehicle is not the clock's business.
    level.frames(1);
    // Added after the vehicle's own collider, which getComponent<Collider2D> still returns below,
    // so the two can be checked apart.
    auto* extra = level.vehicle().addComponent<engine::CircleCollider2D>();
    level.sound("GameMusic2").play();
    // With the first frame this makes 90: 2.01 - 90/60 = 0.51 s left, which the label rounds to 1.
    level.frames(89);
    EXPECT_GE(MyTime::timeLeft, MyTime::kTimeUpAt);
    EXPECT_TRUE(level.vehicleShown());
    EXPECT_FALSE(level.panelShown());
    EXPECT_EQ(level.shown(), "1");
    engine::Vec3 at = level.vehicle().position();

    // Frame 91 leaves about 0.49 s, the first value below the limit.
    level.frames(1);
    EXPECT_LT(MyTime::timeLeft, MyTime::kTimeUpAt);
    EXPECT_TRUE(level.clock->gameStoped);
    EXPECT_FALSE(level.vehicleShown());
    EXPECT_FALSE(level.vehicle().getComponent<engine::Collider2D>()->enabled());
    EXPECT_TRUE(extra->enabled());
    EXPECT_FALSE(level.e->findWithTag("Circle")->getComponent<engine::Collider2D>()->enabled());
    EXPECT_TRUE(level.panelShown());
    engine::GameObject* effect = level.e->findByPath("/Crush Particle");
    ASSERT_NE(effect, nullptr);
    // The position was taken a frame earlier, so the tolerance leaves room for the vehicle's last
    // step. Depth is left out.
    EXPECT_NEAR((effect->position() - at).xy().length(), 0.0f, 0.2f);
    EXPECT_EQ(level.sound("CrushSound").isPlaying(), GetParam() == 1);
    EXPECT_EQ(level.e->haptics().pulses(), GetParam() == 1 ? 1u : 0u)
        << "felt as a crash, with the sounds on";
    EXPECT_TRUE(level.sound("GameMusic").isPlaying()) << "the menu music fades in";

    level.frames(60);
    EXPECT_LT(MyTime::timeLeft, 0.0f);
    EXPECT_EQ(level.shown(), "0") << "the label keeps the last time that was not below 0";
    EXPECT_TRUE(level.e->findByPath("/Canvas/TimePanel")->activeSelf());
}

INSTANTIATE_TEST_SUITE_P(Sound, MyTimeUp, ::testing::Values(0, 1));

// A continue is a fresh try at the enemies left: the whole limit again, not the time that was left.
TEST(MyTime, AContinueGivesTheWholeLimitBackAndTheClockEndsTheRunAgain) {
    Level level(0);
    level.frames(120);
    ASSERT_TRUE(level.clock->gameStoped);
    level.e->findWithTag("GameManager")->getComponent<GameManager>()->ContinueMainLevel();
    EXPECT_EQ(MyTime::timeLeft, level.clock->timeLimit);
    EXPECT_FALSE(level.clock->gameStoped);
    EXPECT_FALSE(level.panelShown());
    EXPECT_TRUE(level.vehicleShown());
    // The "Get ready" hold of a second and a half: the clock stands still meanwhile.
    level.frames(60);
    EXPECT_EQ(MyTime::timeLeft, level.clock->timeLimit);
    // Runs out the rest of the hold, and the bound of 60 frames keeps a hold that never ends from
    // hanging the test.
    for (int i = 0; i < 60 && level.e->time().timeScale() == 0.0f; ++i)
        level.frames(1);
    // The same 90 and 91 frames as in the first run, counted from the frame that released the
    // hold, which itself takes nothing off the clock.
    level.frames(90);
    EXPECT_FALSE(level.clock->gameStoped) << "as long as the first time";
    level.frames(1);
    EXPECT_TRUE(level.clock->gameStoped);
    EXPECT_TRUE(level.panelShown());
}
