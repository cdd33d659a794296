/*
 * Checks what happens when an enemy meets the ball, the vehicle or another enemy. Each case builds
 * its own engine, stores any preferences before the scene loads, lets a few frames pass and then
 * moves one object by hand, so that the engine's own frames bring about the contact. The kill
 * counts and the high score are static and outlive each engine, so tests that check them set them
 * first. The overlap test moves nothing itself: it replays the random numbers from the same seed
 * to predict where the enemies jump.
 */
#include "game/enemies/Enemy.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Random.h"
#include "engine/prefs/Prefs.h"
#include "game/enemies/EnemiesTestSupport.h"
#include "game/enemies/EnemyCreaterInCircle.h"
#include "game/modes/EnemyController.h"
#include "game/modes/EnemyWaveController.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <optional>

using namespace game;

using enemiestest::object;
using engine::Vec2;
using engine::Vec3;

namespace {

/// Moves the ball onto the enemy and runs until the smash has taken effect.
void smash(engine::Engine& e) {
    object(e, "/Ball").setPosition({0.0f, 0.0f, 0.0f});
    testsupport::runFrames(e, 4);
}

} // namespace

TEST(Enemy, BallSmashRaisesEveryRunCounterPaysCoinsAndLeavesAnExplosion) {
    struct Case {
        // Empty means the key is never written and the payout counts from zero, giving 3; a stored
        // 40 becomes 43.
        std::optional<int> storedCoins;
        int coinsAfter;
    };
    // A balance at the top of an int stays there rather than wrapping round to minus two billion.
    for (const Case& c :
         {Case{std::nullopt, 3}, Case{40, 43}, Case{INT_MAX - 1, INT_MAX}, Case{INT_MAX, INT_MAX}}) {
        auto e = enemiestest::makeEngine();
        if (c.storedCoins) e->prefs().setInt("coin", *c.storedCoins);
        // The fraction shows that a smash adds one to the float and keeps the rest: 1.5 becomes
        // 2.5.
        EnemyController::enemiesKilled = 1.5f;
        EnemyWaveController::enemiesKilled = 2;
        EnemyWaveController::highScore = 7;
        e->loadSceneNow("EnemySmash");
        testsupport::runFrames(*e, 3);
        // With no explosion before the smash, the one found afterwards must come from it.
        ASSERT_EQ(e->findByPath("/Explosion Particle"), nullptr);

        smash(*e);

        EXPECT_EQ(e->findByPath("/Enemy"), nullptr);
        EXPECT_FLOAT_EQ(EnemyController::enemiesKilled, 2.5f);
        EXPECT_EQ(EnemyWaveController::enemiesKilled, 3);
        // The high score goes up by one with the smash and is not raised to match the kill count:
        // it turns from 7 to 8 while the kills only reach 3.
        EXPECT_EQ(EnemyWaveController::highScore, 8);
        EXPECT_EQ(e->prefs().getInt("coin", -1), c.coinsAfter);
        engine::GameObject* boom = e->findByPath("/Explosion Particle");
        ASSERT_NE(boom, nullptr);
        EXPECT_EQ(boom->parent(), nullptr);
        EXPECT_EQ(boom->position(), (Vec3{0.0f, 0.0f, 0.0f}));
        EXPECT_EQ(boom->rotation(), 0.0f);
        // The other enemy never met the ball.
        EXPECT_NE(e->findByPath("/Other"), nullptr);
    }
}

TEST(Enemy, ExplosionIsSilencedOnlyWhenSoundIsStoredAsZero) {
    struct Case {
        std::optional<int> soundEnabled;
        float volume;
    };
    // A missing setting counts as sound on, and so does a value other than 1, here 2.
    for (const Case& c : {Case{std::nullopt, 1.0f}, Case{0, 0.0f}, Case{1, 1.0f}, Case{2, 1.0f}}) {
        SCOPED_TRACE(c.soundEnabled.value_or(-1));
        auto e = enemiestest::makeEngine();
        if (c.soundEnabled) e->prefs().setInt("SoundEnabled", *c.soundEnabled);
        e->loadSceneNow("EnemySmash");
        testsupport::runFrames(*e, 2);
        smash(*e);
        engine::GameObject* boom = e->findByPath("/Explosion Particle");
        ASSERT_NE(boom, nullptr);
        auto* source = boom->getComponent<engine::AudioSource>();
        ASSERT_NE(source, nullptr);
        EXPECT_EQ(source->volume, c.volume);
        // Silencing works through the volume alone; the source plays even in the case where sound
        // is stored as 0.
        EXPECT_TRUE(source->isPlaying());
    }
}

TEST(Enemy, VehicleTouchingAnEnemyLeavesItInPlaceAndCountsNothing) {
    auto e = enemiestest::makeEngine();
    EnemyWaveController::highScore = 0;
    e->loadSceneNow("EnemySmash");
    testsupport::runFrames(*e, 2);
    // This is the spot where the other enemy stands, as the position check below confirms.
    object(*e, "/Vehicle").setPosition({0.0f, -4.0f, 0.0f});
    testsupport::runFrames(*e, 10);
    ASSERT_NE(e->findByPath("/Other"), nullptr);
    EXPECT_EQ(object(*e, "/Other").position(), (Vec3{0.0f, -4.0f, 0.0f}));
    EXPECT_EQ(EnemyWaveController::highScore, 0);
    // Asks whether the key exists at all, because a payout of zero coins would still have written
    // it.
    EXPECT_FALSE(e->prefs().has("coin"));
    EXPECT_EQ(e->findByPath("/Explosion Particle"), nullptr);
}

TEST(Enemy, OverlappingEnemiesJumpWithThreeDrawsEachUntilApart) {
    const std::uint32_t seed = 11;
    auto e = enemiestest::makeEngine(seed);
    e->loadSceneNow("EnemyOverlap");
    engine::GameObject& a = object(*e, "/A");
    engine::GameObject& b = object(*e, "/B");
    const Vec3 start{0.0f, 1.0f, 0.0f};

    int frames = 0;
    // Exact comparison works because an enemy that has not jumped keeps its position unchanged.
    // The check inside fails if B jumps in an earlier frame than A, and the limit of 30 frames
    // ends the wait if neither moves.
    while (a.position() == start && frames < 30) {
        ASSERT_EQ(b.position(), start);
        testsupport::runFrames(*e, 1);
        ++frames;
    }
    ASSERT_NE(a.position(), start) << "the enemies never noticed each other";
    // Nothing else in the scene draws: A took the first three numbers, B the next three.
    engine::Random replica(seed);
    // The order matters: each PointInDisc call advances the replica, so A must be computed before
    // B. The call also hands back the angle it drew, which has to match the one the enemy kept.
    for (engine::GameObject* go : {&a, &b}) {
        float angle = 0.0f;
        Vec2 want = EnemyCreaterInCircle::PointInDisc(replica, {0.0f, 1.0f}, 3.0f, angle);
        EXPECT_FLOAT_EQ(go->position().x, want.x);
        EXPECT_FLOAT_EQ(go->position().y, want.y);
        EXPECT_EQ(go->position().z, 0.0f);
        EXPECT_FLOAT_EQ(go->getComponent<Enemy>()->randomAngle, angle);
    }

    auto* ea = a.getComponent<Enemy>();
    auto* eb = b.getComponent<Enemy>();
    // A first jump may land the two on each other again, so further jumps are allowed until both
    // flags clear; the assertion after the loop tells success from running out of frames.
    for (frames = 0; (ea->inTouchWithObstacle || eb->inTouchWithObstacle) && frames < 300; ++frames)
        testsupport::runFrames(*e, 1);
    ASSERT_FALSE(ea->inTouchWithObstacle || eb->inTouchWithObstacle);
    EXPECT_GE(Vec2::distance(a.position().xy(), b.position().xy()), 0.5f);
    // However many jumps it took, both must still lie within 3 of the common starting point, so
    // repeated jumps do not add up to a drift.
    for (engine::GameObject* go : {&a, &b})
        EXPECT_LE(Vec2::distance(go->position().xy(), {0.0f, 1.0f}), 3.0f);

    // Apart, they stay put.
    Vec3 pa = a.position(), pb = b.position();
    testsupport::runFrames(*e, 30);
    EXPECT_EQ(a.position(), pa);
    EXPECT_EQ(b.position(), pb);
}
