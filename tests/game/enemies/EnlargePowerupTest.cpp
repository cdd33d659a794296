/*
 * Drives the enlarging power-up through fixture scenes one frame at a time and compares the ball's
 * scale with the growth rule. The vehicle is moved onto the power-up, a nonzero startTime marks
 * the pick-up, the ball then grows toward targetSize, and the power-up object destroys itself when
 * the effect ends. That destruction is the end signal: the loops watch a Ref that turns false.
 * Each case builds its own engine, so a stored circleSize cannot leak into the next one.
 */
#include "game/enemies/EnlargePowerup.h"

#include "engine/audio/AudioSource.h"
#include "engine/physics/CircleCollider2D.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/SpriteRenderer.h"
#include "game/audio/AudioManager.h"
#include "game/enemies/EnemiesTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

using namespace game;

using enemiestest::field;
using enemiestest::object;
using engine::Vec3;

TEST(EnlargePowerup, BallGrowsToTheFactorAndIsDividedByItAfterTheStayTime) {
    struct Case {
        std::optional<int> circleSize;
        float factor; // 1 + increaseRate - size / 400 with increaseRate 0.25
    };
    for (const Case& c : {Case{std::nullopt, 1.225f}, Case{100, 1.0f}, Case{400, 0.25f}}) {
        SCOPED_TRACE(c.circleSize.value_or(-1));
        auto e = enemiestest::makeEngine();
        if (c.circleSize) e->prefs().setInt("circleSize", *c.circleSize);
        e->loadSceneNow("Enlarge");
        testsupport::runFrames(*e, 1);
        EXPECT_EQ(e->prefs().getInt("EnlargePowerupExists", 0), 1);

        engine::Ref<engine::GameObject> powerup = &object(*e, "/Powerup");
        // This raw pointer is good only while the power-up lives, so its fields are read before
        // the loop that waits for the destruction.
        auto* enlarge = powerup->getComponent<EnlargePowerup>();
        engine::GameObject& ball = object(*e, "/Ball");
        // Computed at run time in float because targetSize is compared exactly further down. A
        // missing size counts as 10: 1.25 - 10 / 400 = 1.225; size 400 gives 1.25 - 1 = 0.25.
        const float f = (0.25f + 1.0f) + static_cast<float>(c.circleSize.value_or(10)) / -400.0f;
        ASSERT_FLOAT_EQ(f, c.factor);

        object(*e, "/Vehicle").setPosition({0.0f, 0.0f, 0.0f});
        // A startTime of 0 means not collected yet. The pick-up may take a few frames, and the
        // limit of 10 turns a missed one into a failure instead of a hang.
        for (int i = 0; i < 10 && field<float>(*enlarge, "startTime") == 0.0f; ++i)
            testsupport::runFrames(*e, 1);
        const float startTime = field<float>(*enlarge, "startTime");
        ASSERT_GT(startTime, 0.0f);
        EXPECT_EQ(field<float>(*enlarge, "targetSize"), 1.0f * f);
        EXPECT_FALSE(powerup->getComponent<engine::SpriteRenderer>()->enabled());
        EXPECT_FALSE(powerup->getComponent<engine::CircleCollider2D>()->enabled());
        engine::AudioSource& click = *e->findComponent<AudioManager>()->sounds[1].source;
        EXPECT_TRUE(click.isPlaying());
        EXPECT_EQ(click.pitch, 2.0f);

        // Growth per 60 Hz frame, about 0.00833. Going from 1 to 1.225 takes about 27 frames, well
        // inside the stay time of one second.
        const float grow = (1.0f / 60.0f) * 0.5f;
        Vec3 before = ball.localScale();
        float lastTime = e->time().time();
        int frames = 0;
        while (powerup && frames++ < 200) {
            // Sampled before the step, so when the power-up vanishes during it, before and
            // lastTime still describe the last frame in which the effect was running.
            before = ball.localScale();
            lastTime = e->time().time();
            testsupport::runFrames(*e, 1);
            if (!powerup) break;
            Vec3 now = ball.localScale();
            if (before.x < 1.0f * f) {
                EXPECT_FLOAT_EQ(now.x, before.x + grow);
                EXPECT_FLOAT_EQ(now.y, before.y + grow);
            } else {
                EXPECT_EQ(now, before);
            }
            EXPECT_EQ(now.z, 1.0f);
            // Held at 1 until the effect ends, so no second one comes meanwhile.
            EXPECT_EQ(e->prefs().getInt("EnlargePowerupExists", 0), 1);
        }
        ASSERT_FALSE(powerup);
        // Ends on the first frame more than stayTime after the pick-up.
        EXPECT_LE(lastTime - startTime, 1.0f);
        EXPECT_GT(e->time().time() - startTime, 1.0f);
        // Only a factor above 1 makes the ball grow. At 1.0 or 0.25 the scale of 1 is already at
        // or past the target, so it stays untouched until the end.
        if (c.factor > 1.0f) {
            EXPECT_GE(before.x, 1.0f * f);
        } else {
            EXPECT_EQ(before, (Vec3{1.0f, 1.0f, 1.0f}));
        }
        Vec3 after = ball.localScale();
        // The division happens even when nothing grew: with factor 0.25 the ball ends at 1 / 0.25
        // = 4. The z scale is divided as well, although growth leaves it alone.
        EXPECT_FLOAT_EQ(after.x, before.x / f);
        EXPECT_FLOAT_EQ(after.y, before.y / f);
        EXPECT_FLOAT_EQ(after.z, before.z / f);
        EXPECT_EQ(e->prefs().getInt("EnlargePowerupExists", -1), 0);
    }
}

TEST(EnlargePowerup, OnlyTheVehicleCollectsIt) {
    auto e = enemiestest::makeEngine();
    e->loadSceneNow("Enlarge");
    testsupport::runFrames(*e, 1);
    engine::GameObject& ball = object(*e, "/Ball");
    ball.setPosition({0.0f, 0.0f, 0.0f});
    testsupport::runFrames(*e, 10);
    EXPECT_EQ(field<float>(*object(*e, "/Powerup").getComponent<EnlargePowerup>(), "startTime"), 0.0f);
    EXPECT_EQ(ball.localScale(), (Vec3{1.0f, 1.0f, 1.0f}));
}

// With the shipped tuning the power-up is a bigger ball for a while at every size the store sells: the
// ball grows after the pick-up and is back to its own size once the effect ends.
TEST(EnlargePowerup, TheShippedPowerupEnlargesEveryBallTheStoreSells) {
    for (int size : {10, 400}) {
        SCOPED_TRACE(size);
        auto e = enemiestest::makeEngine();
        e->prefs().setInt("circleSize", size);
        e->loadSceneNow("EnlargeShipped");
        engine::GameObject& ball = object(*e, "/Ball");
        // The scale the level gives a ball of this size.
        const float own = static_cast<float>(size / 40) + 2.0f;
        ball.setLocalScale({own, own, 1.0f});
        engine::Ref<engine::GameObject> powerup = &object(*e, "/Powerup");
        testsupport::runFrames(*e, 1);
        object(*e, "/Vehicle").setPosition({0.0f, 0.0f, 0.0f});

        float largest = own;
        int frames = 0;
        while (powerup && frames++ < 60 * 60) {
            testsupport::runFrames(*e, 1);
            // Read only while the power-up lives, since the frame that removes it has already
            // scaled the ball back.
            if (powerup) largest = std::max(largest, ball.localScale().x);
        }
        ASSERT_FALSE(powerup) << "the effect ends";
        EXPECT_GT(largest, own * 1.2f) << "a clearly bigger ball meanwhile";
        EXPECT_NEAR(ball.localScale().x, own, own * 0.01f) << "back to its own size";
        EXPECT_NEAR(ball.localScale().y, own, own * 0.01f);
    }
}
