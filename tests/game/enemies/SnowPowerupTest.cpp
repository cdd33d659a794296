/*
 * Checks what collecting the snow power-up does to the red chasers: their speed drops to zero,
 * they take a tint picked by the stored theme, and the stored flag for the power-up goes back to
 * 0. SnowScene loads the scene with the theme already stored, and collect() moves the vehicle onto
 * the power-up. The last two tests first empty a slot in redEnemies, so the power-up meets a
 * destroyed chaser.
 */
#include "game/enemies/SnowPowerup.h"

#include "engine/prefs/Prefs.h"
#include "engine/render/SpriteRenderer.h"
#include "game/enemies/EnemiesTestSupport.h"
#include "game/enemies/EnemyRed.h"
#include "game/modes/EnemyWaveController.h"

#include <gtest/gtest.h>

#include <optional>

using namespace game;

using enemiestest::object;
using engine::Color;
using engine::Vec3;

namespace {

const Color kDarkBlue{0.0221f, 0.5158f, 0.6698f, 1.0f};
const Color kLightBlue{0.0378f, 0.829f, 0.9811f, 1.0f};
const Color kRed{1.0f, 0.25f, 0.25f, 1.0f};

struct SnowScene {
    std::unique_ptr<engine::Engine> e = enemiestest::makeEngine();
    EnemyWaveController* waves = nullptr;
    engine::Ref<engine::GameObject> snow;

    // The theme goes into the prefs before the scene loads. Without one the key is left unset,
    // which is a case of its own.
    explicit SnowScene(std::optional<std::string> theme = std::nullopt, float increaseSpeed = 0.5f) {
        if (theme) e->prefs().setString("selectedMode", *theme);
        e->loadSceneNow("Snow");
        waves = object(*e, "/Enemies").getComponent<EnemyWaveController>();
        waves->increaseSpeed = increaseSpeed;
        snow = &object(*e, "/Snow");
        testsupport::runFrames(*e, 1);
    }
    /// Drives the vehicle onto the power-up and runs until it is gone.
    void collect() {
        object(*e, "/Vehicle").setPosition(snow->position());
        for (int i = 0; i < 10 && snow; ++i)
            testsupport::runFrames(*e, 1);
        // ASSERT_FALSE needs a void function, and a failure here leaves only collect(), not the
        // test that called it.
        ASSERT_FALSE(snow);
    }
};

} // namespace

TEST(SnowPowerup, FreezesTheChasersAndTintsThemByTheme) {
    struct Case {
        std::optional<std::string> theme;
        Color tint;
    };
    for (const Case& c : {Case{std::nullopt, kDarkBlue}, Case{"Light", kDarkBlue}, Case{"Dark", kLightBlue},
                          Case{"Neon", kLightBlue}}) {
        SCOPED_TRACE(c.theme.value_or("(none)"));
        SnowScene s(c.theme);
        EXPECT_EQ(s.e->prefs().getInt("SnowPowerupExists", 0), 1);
        engine::Ref<engine::GameObject> chaser = s.waves->redEnemies.at(0);
        ASSERT_TRUE(chaser);
        ASSERT_EQ(chaser->getComponent<engine::SpriteRenderer>()->color, kRed);

        s.collect();

        EXPECT_EQ(chaser->getComponent<EnemyRed>()->speed, 0.0f);
        EXPECT_EQ(chaser->getComponent<engine::SpriteRenderer>()->color, c.tint);
        // The fallback differs from the expected value, so a missing key fails the check: 0 where
        // 1 is expected above, -1 here.
        EXPECT_EQ(s.e->prefs().getInt("SnowPowerupExists", -1), 0);
        // After one more step it stands still for good.
        testsupport::runFrames(*s.e, 2);
        Vec3 at = chaser->position();
        float heading = chaser->rotation();
        testsupport::runFrames(*s.e, 20);
        EXPECT_EQ(chaser->position(), at);
        EXPECT_EQ(chaser->rotation(), heading);
    }
}

TEST(SnowPowerup, CollectedWhileTheArenaGrowsItPassesOverTheDestroyedChasers) {
    SnowScene s;
    // Reporting the whole wave as killed makes the controller grow the arena. The old chaser is
    // destroyed, but its slot stays in the list.
    EnemyWaveController::enemiesKilled = s.waves->lastNumberOfEnemies;
    testsupport::runFrames(*s.e, 2);
    ASSERT_EQ(s.waves->waveNumber, 1); // still growing
    ASSERT_EQ(s.waves->redEnemies.size(), 1u);
    ASSERT_FALSE(s.waves->redEnemies[0]);

    s.collect();

    EXPECT_EQ(s.e->prefs().getInt("SnowPowerupExists", -1), 0);
}

TEST(SnowPowerup, SkipsADestroyedChaserAndStillFreezesTheRest) {
    // At this speed the growth is over within two frames, so wave 2 is out with two chasers; at
    // the default 0.5 it would still be growing.
    SnowScene s(std::nullopt, 1000.0f);
    EnemyWaveController::enemiesKilled = s.waves->lastNumberOfEnemies;
    testsupport::runFrames(*s.e, 2);
    ASSERT_EQ(s.waves->waveNumber, 2);
    ASSERT_EQ(s.waves->redEnemies.size(), 2u);
    s.e->destroy(s.waves->redEnemies[0].get());
    testsupport::runFrames(*s.e, 1);
    ASSERT_FALSE(s.waves->redEnemies[0]);
    engine::Ref<engine::GameObject> live = s.waves->redEnemies[1];

    s.collect();

    ASSERT_TRUE(live);
    EXPECT_EQ(live->getComponent<EnemyRed>()->speed, 0.0f);
    EXPECT_EQ(live->getComponent<engine::SpriteRenderer>()->color, kDarkBlue);
    EXPECT_EQ(s.e->prefs().getInt("SnowPowerupExists", -1), 0);
}
