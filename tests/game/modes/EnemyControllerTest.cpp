/*
 * Loads a small level of five enemies and checks how its controller fills the areas, pays the
 * bonus and handles the win. The controller learns of smashed enemies through a static counter, so
 * the tests destroy the enemies and set that counter by hand; the next frame reacts to it. The
 * counter outlives a scene, and the level's first frame resets it, so a frame must run before a
 * test clears the level. Results are read from the preferences, the vehicle, the won panel and the
 * audio sources.
 */
#include "game/modes/EnemyController.h"

#include "engine/core/Random.h"
#include "engine/physics/CircleCollider2D.h"
#include "engine/physics/Collider2D.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/SpriteRenderer.h"
#include "game/audio/AudioManager.h"
#include "game/enemies/EnemiesTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>

using namespace game;

using enemiestest::field;
using enemiestest::liveEnemies;
using enemiestest::object;
using engine::Vec2;

namespace {

/// The "Challenge" fixture (two areas of 3 and 2 on the game's level base), loaded; `frames` run.
struct Level {
    // Seeded with a fixed number, so the draws are the same in each run.
    std::unique_ptr<engine::Engine> e = enemiestest::makeEngine(7);
    EnemyController* controller = nullptr;

    // An empty coin leaves the preference unset, which is how the default balance is reached.
    // Preferences are filled before the scene loads.
    explicit Level(std::optional<int> coin = 100, int sound = 0, int music = 0, int level = 3) {
        engine::Prefs& p = e->prefs();
        if (coin) p.setInt("coin", *coin);
        p.setInt("SoundEnabled", sound);
        p.setInt("MusicEnabled", music);
        p.setInt("level", level);
        EnemyController::enemiesKilled = 9.0f; // left over from another level
        e->loadSceneNow("Challenge");
        controller = object(*e, "/Enemies").getComponent<EnemyController>();
    }
    void frames(int n) { testsupport::runFrames(*e, n); }
    engine::GameObject& vehicle() { return *e->findWithTag("Player"); }
    bool vehicleShown() { return vehicle().getComponent<engine::SpriteRenderer>()->enabled(); }
    bool wonPanelShown() { return object(*e, "/Canvas/LevelWonPanel").activeSelf(); }
    /// The last enemy smashed, as far as the controller can tell.
    void smashAll() {
        // The list is collected before anything is destroyed, so the loop does not walk the
        // holder's children while they change.
        for (engine::GameObject* go : liveEnemies(object(*e, "/Enemies")))
            e->destroy(go);
        // The count of both areas together, 3 + 2. Call this after the level's first frame, which
        // would otherwise set the counter back to 0.
        EnemyController::enemiesKilled = 5.0f;
    }
    engine::AudioSource& sound(const char* name) {
        for (const Sound& s : e->findComponent<AudioManager>()->sounds)
            if (s.name == name) return *s.source;
        throw std::runtime_error(name);
    }
    int named(const std::string& name) {
        int n = 0;
        // Returning true keeps the walk going, so every active object is compared and duplicates
        // are counted.
        e->forEachActive([&](engine::GameObject& go) {
            n += go.name() == name;
            return true;
        });
        return n;
    }
};

} // namespace

// The draws of a seeded level in order: all three points of the first area (three draws each), then
// a turn for each of its enemies, then the second area the same way.
TEST(EnemyController, FillsTheAreasInOrderEachAreasPointsBeforeItsEnemiesTurns) {
    Level level;
    // A copy of the generator taken after loading and before the first frame, when the areas are
    // filled. Drawing from the copy leaves the level's own generator alone and gives the same
    // numbers.
    engine::Random replay = level.e->random();
    level.frames(1);

    EXPECT_EQ(field<int>(*level.controller, "numberOfEnemies"), 5);
    EXPECT_EQ(EnemyController::enemiesKilled, 0.0f);
    EXPECT_EQ(level.e->prefs().getInt("levelCoinGiven", -1), 0);
    EXPECT_EQ(level.controller->player.get(), &level.vehicle());

    std::vector<engine::GameObject*> enemies = liveEnemies(object(*level.e, "/Enemies"));
    ASSERT_EQ(enemies.size(), 5u);
    // Runs on across the areas: enemies 0 to 2 belong to the first and 3 to 4 to the second.
    std::size_t next = 0;
    for (const EnemyCreaterInCircle& area : level.controller->circleAreas) {
        std::vector<Vec2> points;
        for (int i = 0; i < area.numberOfEnemies; ++i) {
            float angle = 0.0f;
            points.push_back(
                EnemyCreaterInCircle::PointInDisc(replay, area.circleAreaPosition, area.radius, angle));
        }
        for (Vec2 p : points) {
            engine::GameObject* enemy = enemies[next++];
            // The upper end is left out, so turns are whole degrees from 0 to 119. Drawing them in
            // a second loop matters: mixed with the points, the replay would go out of step.
            float turn = static_cast<float>(replay.range(0, 120));
            EXPECT_EQ(enemy->position().xy(), p);
            EXPECT_FLOAT_EQ(enemy->rotation(), turn);
            auto* record = enemy->getComponent<Enemy>();
            EXPECT_EQ(record->circleAreaPosition, area.circleAreaPosition);
            EXPECT_EQ(record->radius, area.radius);
        }
    }
}

// A starting balance, empty for none stored, and the balance after one bonus: 50 becomes 550, and
// nothing stored becomes 100 + 500 = 600.
struct BonusCase {
    std::optional<int> coin;
    int paid;
};

class EnemyControllerBonus : public ::testing::TestWithParam<BonusCase> {};

// 500 coins once per start of the level, read with a default of 100 where nothing is stored; a
// restart is a new start and pays again.
TEST_P(EnemyControllerBonus, IsPaidOncePerStartOfTheLevel) {
    const BonusCase& c = GetParam();
    Level level(c.coin);
    level.frames(1);
    level.smashAll();
    level.frames(1);
    EXPECT_EQ(level.e->prefs().getInt("coin", 0), c.paid);
    EXPECT_EQ(level.e->prefs().getInt("levelCoinGiven", 0), 1);
    // The counter still stands at five in these frames, so the stored levelCoinGiven of 1 has to
    // hold back a second payment.
    level.frames(30);
    EXPECT_EQ(level.e->prefs().getInt("coin", 0), c.paid) << "not again while the level stays cleared";

    level.e->loadScene(level.e->sceneName());
    level.frames(2);
    EXPECT_EQ(level.e->prefs().getInt("levelCoinGiven", 1), 0);
    // The reload replaced the scene's objects, so the old controller pointer must not be used any
    // more.
    level.controller = object(*level.e, "/Enemies").getComponent<EnemyController>();
    level.smashAll();
    level.frames(1);
    // Added as long long because INT_MAX + 500 does not fit an int; the cap then gives INT_MAX,
    // while 600 gives 1100.
    EXPECT_EQ(level.e->prefs().getInt("coin", 0), std::min<long long>(c.paid + 500LL, INT_MAX));
}

INSTANTIATE_TEST_SUITE_P(Coins, EnemyControllerBonus,
                         // A balance near the top of an int stops there rather than wrapping round.
                         ::testing::Values(BonusCase{std::nullopt, 600}, BonusCase{50, 550},
                                           BonusCase{INT_MAX - 100, INT_MAX}),
                         [](const auto& info) {
                             // Test names may hold letters, digits and underscores, so the empty
                             // balance gets a word of its own.
                             return info.param.coin ? "Coins" + std::to_string(*info.param.coin)
                                                    : std::string("NothingStored");
                         });

struct WinCase {
    int sound;
    int music;
};

class EnemyControllerWin : public ::testing::TestWithParam<WinCase> {};

TEST_P(EnemyControllerWin, TheLastSmashTakesTheVehicleOffAndOpensTheWonPanel) {
    const WinCase& c = GetParam();
    Level level(100, c.sound, c.music);
    level.frames(1);
    engine::GameObject& vehicle = level.vehicle();
    // Every collider of the vehicle goes, not only the first.
    auto* extra = vehicle.addComponent<engine::CircleCollider2D>();
    // Started by hand so that the win has level music to fade out.
    level.sound("GameMusic2").play();
    level.frames(20);
    level.smashAll();
    // Taken before the frame that handles the win; the tolerance of 0.2 below leaves room for
    // movement within that frame.
    engine::Vec3 at = vehicle.position();
    level.frames(1);

    EXPECT_FALSE(level.vehicleShown());
    for (auto* collider : vehicle.getComponents<engine::Collider2D>())
        EXPECT_FALSE(collider->enabled());
    EXPECT_FALSE(extra->enabled());
    EXPECT_TRUE(level.e->findWithTag("Circle")->getComponent<engine::Collider2D>()->enabled())
        << "the ball keeps its collider";
    EXPECT_TRUE(level.wonPanelShown());
    // The level starts at 3 and the coins at 100, so one win gives 4 and 600.
    EXPECT_EQ(level.e->prefs().getInt("level", 0), 4);
    EXPECT_EQ(level.e->prefs().getInt("coin", 0), 600);
    engine::GameObject* burst = level.e->findByPath("/Level Won Particle");
    ASSERT_NE(burst, nullptr);
    EXPECT_NEAR((burst->position() - at).xy().length(), 0.0f, 0.2f) << "where the vehicle was";

    EXPECT_EQ(level.sound("LevelWonSound").isPlaying(), c.sound == 1);
    EXPECT_EQ(level.sound("GameMusic").isPlaying(), c.music == 1) << "the menu music fades in";
    // 130 frames of 1/60 s are about 2.17 s, just past the two seconds of the fade and of the
    // burst.
    level.frames(130);
    // With music off there is no fade, so the source must not end up paused.
    EXPECT_EQ(level.sound("GameMusic2").isPaused(), c.music == 1) << "the level music faded out over 2 s";
    EXPECT_EQ(level.named("Level Won Particle"), 0) << "the burst removes itself after 2 s";
    EXPECT_EQ(level.e->prefs().getInt("level", 0), 4) << "won once";
}

INSTANTIATE_TEST_SUITE_P(Switches, EnemyControllerWin, ::testing::Values(WinCase{1, 1}, WinCase{0, 0}),
                         [](const auto& info) { return info.param.sound ? "SoundAndMusic" : "Silent"; });

// The pair holds the level stored before the win and the level expected after it.
class EnemyControllerLadder : public ::testing::TestWithParam<std::pair<int, int>> {};

TEST_P(EnemyControllerLadder, AWinMovesTheStoredLevelOnAndStopsAtForty) {
    Level level(100, 0, 0, GetParam().first);
    level.frames(1);
    level.smashAll();
    level.frames(1);
    EXPECT_EQ(level.e->prefs().getInt("level", 0), GetParam().second);
}

// 55 is no level: a stored value past the last stays where it is rather than climbing on.
INSTANTIATE_TEST_SUITE_P(Levels, EnemyControllerLadder,
                         ::testing::Values(std::pair{1, 2}, std::pair{39, 40}, std::pair{40, 40},
                                           std::pair{55, 55}));

TEST(EnemyController, AfterACrashTheLastSmashPaysTheBonusButWinsNothing) {
    Level level;
    level.frames(1);
    // A hidden vehicle is how the controller recognises a crash, so hiding the sprite is enough to
    // stage one. It has to happen before the last smash is noticed.
    level.vehicle().getComponent<engine::SpriteRenderer>()->setEnabled(false);
    level.smashAll();
    level.frames(5);
    EXPECT_EQ(level.e->prefs().getInt("coin", 0), 600);
    EXPECT_FALSE(level.wonPanelShown());
    EXPECT_EQ(level.e->prefs().getInt("level", 0), 3);
    EXPECT_EQ(level.named("Level Won Particle"), 0);
}
