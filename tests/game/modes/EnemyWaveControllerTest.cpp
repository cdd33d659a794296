/*
 * Runs the endless arena and checks its cycle: a wave is cleared, the chasers go, the arena grows
 * to a new target size, and the next, larger wave is created on the first frame at that size. The
 * tests clear a wave by destroying its enemies and setting the controller's static kill counter,
 * which the next frame reads. Random placement is checked in two ways: by ranges, and by reseeding
 * the engine just before a wave and replaying the same draws in the same order. That replay breaks
 * if a draw is added, dropped or moved in the controller.
 */
#include "game/modes/EnemyWaveController.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Random.h"
#include "engine/prefs/Prefs.h"
#include "game/audio/AudioManager.h"
#include "game/enemies/EnemiesTestSupport.h"
#include "game/enemies/EnemyRed.h"
#include "game/enemies/EnlargePowerup.h"
#include "game/enemies/SnowPowerup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>

using namespace game;

using enemiestest::field;
using enemiestest::liveEnemies;
using enemiestest::object;
using engine::Vec2;
using engine::Vec3;

namespace {

// Owns the engine and keeps plain pointers into its scene. They point at objects the engine holds,
// so they stay good when an Arena is moved, but not after another scene is loaded.
struct Arena {
    std::unique_ptr<engine::Engine> e;
    engine::GameObject* holder = nullptr;
    EnemyWaveController* waves = nullptr;

    /// The "Waves" scene loaded, not started; `tune` may change the controller before its first frame.
    explicit Arena(std::function<void(EnemyWaveController&)> tune = {}, std::uint32_t seed = 1,
                   std::function<void(engine::Engine&)> prefs = {}) {
        e = enemiestest::makeEngine(seed);
        // Runs before the scene loads, while the tuning below needs the loaded controller. Neither
        // has seen a frame yet, so the controller's start still comes afterwards.
        if (prefs) prefs(*e);
        e->loadSceneNow("Waves");
        holder = &object(*e, "/Enemies");
        waves = holder->getComponent<EnemyWaveController>();
        if (tune) tune(*waves);
    }
    void frames(int n) { testsupport::runFrames(*e, n); }
    /// Smashes the whole wave as far as the controller can tell.
    void clearWave() {
        // The list is collected first, so destroying enemies does not disturb the loop.
        for (engine::GameObject* go : liveEnemies(*holder))
            e->destroy(go);
        // The wave counts as cleared when the kills match its size. The next frame notices it, and
        // destroying the enemies alone would not be enough.
        EnemyWaveController::enemiesKilled = waves->lastNumberOfEnemies;
    }
    /// Runs until the next wave has been created (at most `limit` frames).
    void untilWave(int wave, int limit = 200) {
        // The bound keeps a wave that does not come from hanging the test.
        for (int i = 0; i < limit && waves->waveNumber < wave; ++i)
            frames(1);
        // A fatal check leaves just this helper; the calling test goes on.
        ASSERT_EQ(waves->waveNumber, wave);
    }
    // The scale the arena is growing towards, read from a private field by its name. It rises by
    // 0.25 a wave.
    float target() { return field<float>(*waves, "newCircleBackgrounSize"); }
    engine::GameObject& arena() { return object(*e, "/Arena"); }
    // Looks at direct children of the holder, where the power-ups are placed; chasers have no
    // parent and are not found here.
    template <class T> std::vector<engine::GameObject*> childrenWith() {
        std::vector<engine::GameObject*> out;
        for (const auto& c : holder->children())
            if (c->getComponent<T>()) out.push_back(c.get());
        return out;
    }
};

// Turns and turn rates are drawn as integers and stored as floats, which is exact for such small
// numbers, so no tolerance is needed.
bool isWhole(float v) {
    return std::floor(v) == v;
}

/// Every chaser of the wave: on the ring, with a speed and turn rate drawn for this wave.
void expectFreshChasers(EnemyWaveController& w) {
    // One chaser for each wave number: one in wave 1, two in wave 2. It is fatal because the
    // checks below would mean little on a wrong list.
    ASSERT_EQ(w.redEnemies.size(), static_cast<std::size_t>(w.waveNumber));
    float r = w.circleArea.radius;
    for (const auto& chaser : w.redEnemies) {
        ASSERT_TRUE(chaser);
        EXPECT_EQ(chaser->parent(), nullptr);
        EXPECT_EQ(chaser->tag(), "EnemyRed");
        // Measured from the origin, not from the disc's centre at (0, 1). Each axis adds its own
        // whole step of 5 to 9 to the radius, so with radius 5 the distance lies between 10 and
        // 14.
        float d = chaser->position().xy().length();
        EXPECT_GE(d, r + 5.0f - 1e-3f);
        EXPECT_LE(d, r + 9.0f + 1e-3f);
        EXPECT_EQ(chaser->rotation(), 0.0f);
        auto* red = chaser->getComponent<EnemyRed>();
        EXPECT_GE(red->speed, 2.0f);
        // The upper speed rises by 0.5 a wave: 4.5 in wave 1 and 5 in wave 2.
        EXPECT_LE(red->speed, 4.0f + 0.5f * static_cast<float>(w.waveNumber));
        EXPECT_TRUE(isWhole(red->rotationSpeed));
        EXPECT_GE(red->rotationSpeed, 20.0f);
        // 79 and not 80, because an integer draw leaves out its upper end.
        EXPECT_LE(red->rotationSpeed, 79.0f);
    }
}

} // namespace

TEST(EnemyWaveController, ArenaStartResetsTheRunAndCreatesTheFirstWave) {
    // The counters are static and outlive a scene, so leftovers are planted here, and in the
    // preferences below, to prove that the start clears them.
    EnemyWaveController::highScore = 41;
    EnemyWaveController::enemiesKilled = 5;
    Arena a({}, 1, [](engine::Engine& e) {
        e.prefs().setInt("EnlargePowerupExists", 1);
        e.prefs().setInt("SnowPowerupExists", 1);
    });
    a.frames(1); // 1/60 s: no physics step yet, so nothing has moved

    EnemyWaveController& w = *a.waves;
    EXPECT_EQ(EnemyWaveController::highScore, 0);
    EXPECT_EQ(EnemyWaveController::enemiesKilled, 0);
    EXPECT_EQ(w.waveNumber, 1);
    EXPECT_EQ(w.maximumNumberOfEnemies, 500);
    EXPECT_EQ(field<int>(w, "numberOfEnemies"), 10);
    EXPECT_EQ(a.e->prefs().getInt("EnlargePowerupExists", -1), 0);
    EXPECT_EQ(a.e->prefs().getInt("SnowPowerupExists", -1), 0);
    EXPECT_EQ(w.circleArea.circleAreaPosition, (Vec2{0.0f, 1.0f}));
    EXPECT_EQ(w.circleArea.radius, 4.0f);

    auto enemies = liveEnemies(*a.holder);
    ASSERT_EQ(enemies.size(), 10u);
    ASSERT_EQ(w.circleArea.enemyPositions.size(), 10u);
    // Enemies are children in the order of their points, so index i of one list belongs to index i
    // of the other.
    for (std::size_t i = 0; i < enemies.size(); ++i) {
        Vec2 p = w.circleArea.enemyPositions[i];
        EXPECT_NEAR(enemies[i]->position().x, p.x, 1e-5f);
        EXPECT_NEAR(enemies[i]->position().y, p.y, 1e-5f);
        EXPECT_LE(Vec2::distance(p, {0.0f, 1.0f}), 4.0f + 1e-5f);
        EXPECT_TRUE(isWhole(enemies[i]->rotation()));
        EXPECT_LE(enemies[i]->rotation(), 119.0f);
        auto* enemy = enemies[i]->getComponent<Enemy>();
        EXPECT_EQ(enemy->circleAreaPosition, (Vec2{0.0f, 1.0f}));
        EXPECT_EQ(enemy->radius, 4.0f);
    }
    // The field is left holding the last point of the wave.
    EXPECT_EQ(field<Vec2>(w, "enemyPosition"), w.circleArea.enemyPositions.back());

    ASSERT_EQ(w.redEnemies.size(), 1u);
    engine::GameObject& chaser = *w.redEnemies[0];
    float d = chaser.position().xy().length();
    // Radius 4 plus a step of 5 to 9 gives 9 to 13. Unlike later chasers, this one also gets a
    // random turn.
    EXPECT_GE(d, 9.0f - 1e-3f);
    EXPECT_LE(d, 13.0f + 1e-3f);
    EXPECT_TRUE(isWhole(chaser.rotation()));
    EXPECT_LE(chaser.rotation(), 119.0f);
    // The first wave's chaser moves as its template says.
    EXPECT_EQ(chaser.getComponent<EnemyRed>()->speed, 2.5f);
    EXPECT_EQ(chaser.getComponent<EnemyRed>()->rotationSpeed, 45.0f);
    // Both flags are clear by now, so their absence shows that the first wave comes without
    // power-ups.
    EXPECT_TRUE(a.childrenWith<EnlargePowerup>().empty());
    EXPECT_TRUE(a.childrenWith<SnowPowerup>().empty());
}

TEST(EnemyWaveController, ClearedWaveRemovesChasersGrowsTheArenaThenStartsTheNextWave) {
    Arena a;
    a.frames(1);
    // A Ref turns empty when its object is destroyed, so it can be tested afterwards where a plain
    // pointer would dangle.
    engine::Ref<engine::GameObject> oldChaser = a.waves->redEnemies[0];
    // A score other than 0, to show below that it carries over to the next wave while the kill
    // counter goes back to 0.
    EnemyWaveController::highScore = 10;
    a.clearWave();
    a.frames(1);

    EXPECT_FALSE(oldChaser);
    EXPECT_TRUE(a.waves->sizeIncreased);
    EXPECT_EQ(a.waves->waveNumber, 1);
    // The target is raised in the frame that notices the cleared wave, and the first growth step
    // of 0.5 / 60, about 0.0083, is taken in that same frame.
    EXPECT_EQ(a.target(), 1.25f);
    const float grow = (1.0f / 60.0f) * 0.5f;
    EXPECT_FLOAT_EQ(a.arena().localScale().x, 1.0f + grow);

    int frames = 1;
    Vec3 before = a.arena().localScale();
    while (a.waves->waveNumber == 1 && frames < 100) {
        // Holds the scale from before the latest frame. When the loop ends it is the scale before
        // the wave was made, so equality below shows that the arena does not grow in that frame.
        before = a.arena().localScale();
        a.frames(1);
        ++frames;
    }
    ASSERT_EQ(a.waves->waveNumber, 2);
    // 0.25 at 0.5 a second: 30 frames of growth, then the wave on the first frame at the target.
    EXPECT_NEAR(frames, 31, 1);
    Vec3 scale = a.arena().localScale();
    EXPECT_EQ(scale, before);
    EXPECT_GE(scale.x, 1.25f);
    // Growth goes in whole steps, so the scale may pass the target by less than one step.
    EXPECT_LT(scale.x, 1.25f + grow + 1e-6f);
    EXPECT_EQ(scale.y, scale.x);
    EXPECT_EQ(scale.z, 2.0f);

    EnemyWaveController& w = *a.waves;
    // The radius is four times the target scale: 1.25 * 4 = 5.
    EXPECT_EQ(w.circleArea.radius, 5.0f);
    // 10 * 1.45 = 14.5, cut down to 14.
    EXPECT_EQ(w.lastNumberOfEnemies, 14);
    EXPECT_EQ(field<int>(w, "numberOfEnemies"), 14);
    EXPECT_EQ(liveEnemies(*a.holder).size(), 14u);
    for (engine::GameObject* go : liveEnemies(*a.holder))
        EXPECT_EQ(go->getComponent<Enemy>()->radius, 5.0f);
    EXPECT_EQ(EnemyWaveController::enemiesKilled, 0);
    EXPECT_EQ(EnemyWaveController::highScore, 10);
    EXPECT_FALSE(w.sizeIncreased);
    expectFreshChasers(w);
}

TEST(EnemyWaveController, WaveClearedSoundPlaysAtPitchOneAndAHalfOnlyWithSoundOn) {
    struct Case {
        std::optional<int> soundEnabled;
        bool plays;
    };
    // A missing setting counts as on. With a stored one, the value 1 plays and both 0 and 2 are
    // silent, so the test is for equality with 1 and not for non-zero.
    for (const Case& c : {Case{std::nullopt, true}, Case{1, true}, Case{0, false}, Case{2, false}}) {
        // An unset case is traced as -1.
        SCOPED_TRACE(c.soundEnabled.value_or(-1));
        Arena a({}, 1, [&](engine::Engine& e) {
            if (c.soundEnabled) e.prefs().setInt("SoundEnabled", *c.soundEnabled);
        });
        a.frames(1);
        auto* audio = a.e->findComponent<AudioManager>();
        ASSERT_NE(audio, nullptr);
        // The wave-cleared sound is picked by its position in the manager's list, so reordering
        // the sounds in the scene breaks this test.
        engine::AudioSource& won = *audio->sounds[1].source;
        ASSERT_FALSE(won.isPlaying());
        a.clearWave();
        a.frames(1);
        EXPECT_EQ(won.isPlaying(), c.plays);
        if (c.plays) {
            EXPECT_EQ(won.pitch, 1.5f);
        }
        // Growth has to start whether or not the sound played.
        EXPECT_TRUE(a.waves->sizeIncreased);
        EXPECT_EQ(a.target(), 1.25f);
    }
}

TEST(EnemyWaveController, WavesGrowByOnePointFourFiveUntilOneReachesFiveHundred) {
    // A step of 1000 / 60, about 16.7, reaches the next target in a single frame, so the test does
    // not wait out each growth.
    Arena a([](EnemyWaveController& w) { w.increaseSpeed = 1000.0f; });
    a.frames(1);
    // Each size is the last one times 1.45 with the fraction cut off: 14 * 1.45 = 20.3 gives 20,
    // and 381 * 1.45 = 552.45 gives 552. The limit looks at the wave before, so 552 is still made
    // in full and the waves after it have 500.
    const int sizes[] = {14, 20, 29, 42, 60, 87, 126, 182, 263, 381, 552, 500, 500};
    int wave = 1;
    for (int size : sizes) {
        SCOPED_TRACE(size);
        a.clearWave();
        // One frame notices the cleared wave and grows the arena and the next makes the wave, so
        // five frames are enough.
        a.untilWave(++wave, 5);
        EnemyWaveController& w = *a.waves;
        EXPECT_EQ(w.lastNumberOfEnemies, size);
        EXPECT_EQ(w.circleArea.numberOfEnemies, size);
        EXPECT_EQ(liveEnemies(*a.holder).size(), static_cast<std::size_t>(size));
        EXPECT_EQ(a.target(), 1.0f + 0.25f * static_cast<float>(wave - 1));
        // The radius is tied to the target and not to the arena's actual scale, which at this
        // speed may have run past it.
        EXPECT_EQ(w.circleArea.radius, a.target() * 4.0f);
        expectFreshChasers(w);
    }
}

namespace {

/// What the controller should draw when it makes wave 2 of `size` enemies right after a reseed.
struct Wave2 {
    std::vector<Vec2> points;
    std::vector<int> enemyTurns;
    struct Chaser {
        Vec2 at;
        float speed;
        int rotationSpeed;
    };
    std::vector<Chaser> chasers;
    // The draw from 0 to 9 that decides on the enlarge power-up; s below does the same for the
    // snow one. An empty turn means that power-up was not made.
    int r = 0;
    std::optional<int> enlargeTurn;
    int s = 0;
    std::optional<int> snowTurn;
};

// Replays the draws of wave 2 on a generator of its own. The two decisions are passed in because a
// power-up that is made draws a turn, which shifts the draws after it: whether the enlarge one
// appears changes which number the snow one gets.
Wave2 predictWave2(std::uint32_t seed, int size, float radius, const std::function<bool(int)>& enlargeMade,
                   const std::function<bool(int)>& snowMade) {
    engine::Random rnd(seed);
    Wave2 w;
    float angle = 0.0f;
    // All points come before the first turn; drawing a point and its turn together would give
    // other numbers from the second enemy on.
    for (int i = 0; i < size; ++i)
        w.points.push_back(EnemyCreaterInCircle::PointInDisc(rnd, {0.0f, 1.0f}, radius, angle));
    for (int i = 0; i < size; ++i)
        w.enemyTurns.push_back(rnd.range(0, 120));
    for (int i = 0; i < 2; ++i) {
        float a = rnd.angle();
        // The two axes draw separate steps, so a chaser does not sit exactly on the line of its
        // angle unless the steps are equal.
        int k1 = rnd.range(5, 10);
        int k2 = rnd.range(5, 10);
        Wave2::Chaser c{{std::cos(a) * (radius + static_cast<float>(k1)),
                         std::sin(a) * (radius + static_cast<float>(k2))},
                        0.0f,
                        0};
        // The upper speed for wave 2 is 4 + 0.5 * 2 = 5.
        c.speed = rnd.range(2.0f, 5.0f);
        c.rotationSpeed = rnd.range(20, 80);
        w.chasers.push_back(c);
    }
    w.r = rnd.range(0, 10);
    if (enlargeMade(w.r)) w.enlargeTurn = rnd.range(0, 120);
    w.s = rnd.range(0, 10);
    if (snowMade(w.s)) w.snowTurn = rnd.range(0, 120);
    return w;
}

/// An arena whose first wave of 3 has just been cleared and the arena grown; the next frame makes
/// wave 2 (4 enemies on a disc of radius 5) with the generator reseeded to `seed`.
Arena clearedFirstWave(int circleSize, bool enlargeFlag, bool snowFlag) {
    Arena a([](EnemyWaveController& w) {
        // High enough for the arena to reach its target within the one frame run at the end.
        w.increaseSpeed = 1000.0f;
        // 3 * 1.45 = 4.35 makes wave 2 four enemies strong, which keeps the replay short.
        w.lastNumberOfEnemies = 3;
    });
    a.e->prefs().setInt("circleSize", circleSize);
    a.frames(1);
    // Set after the first frame, because the controller's start puts both flags back to 0.
    a.e->prefs().setInt("EnlargePowerupExists", enlargeFlag ? 1 : 0);
    a.e->prefs().setInt("SnowPowerupExists", snowFlag ? 1 : 0);
    a.clearWave();
    // This frame notices the cleared wave and grows the arena. It stops short of wave 2, so the
    // caller can reseed in between.
    a.frames(1);
    return a;
}

} // namespace

TEST(EnemyWaveController, NextWaveDrawsPointsTurnsChasersThenPowerupsInOrder) {
    const std::uint32_t seed = 99;
    Arena a = clearedFirstWave(10, true, true); // both flags set: no power-up turns are drawn
    ASSERT_EQ(a.waves->waveNumber, 1);
    // Reseeding here drops the draws made by the first wave, so the replay can begin at the first
    // draw of wave 2.
    a.e->random().reseed(seed);
    a.frames(1);
    ASSERT_EQ(a.waves->waveNumber, 2);

    // With both flags set neither power-up is made, whatever its number, so both decisions are
    // false.
    Wave2 want = predictWave2(
        seed, 4, 5.0f, [](int) { return false; }, [](int) { return false; });
    EnemyWaveController& w = *a.waves;
    ASSERT_EQ(w.circleArea.enemyPositions.size(), 4u);
    auto enemies = liveEnemies(*a.holder);
    ASSERT_EQ(enemies.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(w.circleArea.enemyPositions[i].x, want.points[i].x);
        EXPECT_FLOAT_EQ(w.circleArea.enemyPositions[i].y, want.points[i].y);
        EXPECT_NEAR(enemies[i]->rotation(), static_cast<float>(want.enemyTurns[i]), 1e-4f);
    }
    ASSERT_EQ(w.redEnemies.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_FLOAT_EQ(w.redEnemies[i]->position().x, want.chasers[i].at.x);
        EXPECT_FLOAT_EQ(w.redEnemies[i]->position().y, want.chasers[i].at.y);
        EXPECT_FLOAT_EQ(w.redEnemies[i]->getComponent<EnemyRed>()->speed, want.chasers[i].speed);
        EXPECT_EQ(w.redEnemies[i]->getComponent<EnemyRed>()->rotationSpeed,
                  static_cast<float>(want.chasers[i].rotationSpeed));
    }
    // Both power-up numbers were drawn even though the flags kept both power-ups away.
    engine::Random replica(seed);
    // 12 draws for four points, 4 turns, 10 for two chasers (angle, two steps, speed, turn rate)
    // and 2 power-up numbers: 28 in all. If the next number agrees, the controller drew neither
    // more nor fewer.
    for (int i = 0; i < 4 * 3 + 4 + 2 * 5 + 2; ++i)
        replica.next();
    EXPECT_EQ(a.e->random().next(), replica.next());
}

TEST(EnemyWaveController, PowerupsDependOnTheirDrawTheBallSizeAndTheFlags) {
    struct Case {
        int circleSize;
        bool enlargeFlag, snowFlag;
        int r, s;
        bool enlarge, snow;
    };
    // The rows come in pairs around each limit. The enlarge limit is 8 less the size divided by
    // 100 without remainder: size 10 allows 0 to 7, size 250 allows 0 to 5, and size 400 allows 0
    // to 3. The snow limit is 3 at each size. The last two rows use draws of 0, which would make
    // both, with one flag set.
    const Case cases[] = {
        {10, false, false, 7, 3, true, true},  {10, false, false, 8, 4, false, false},
        {100, false, false, 6, 0, true, true}, {100, false, false, 7, 9, false, false},
        {250, false, false, 5, 3, true, true}, {250, false, false, 6, 4, false, false},
        {390, false, false, 4, 2, true, true}, {390, false, false, 5, 5, false, false},
        {400, false, false, 3, 1, true, true}, {400, false, false, 4, 8, false, false},
        {10, true, false, 0, 0, false, true},  {10, false, true, 0, 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "size " << c.circleSize << " r " << c.r << " s " << c.s
                     << (c.enlargeFlag ? " enlarge flag" : "") << (c.snowFlag ? " snow flag" : ""));
        auto enlargeMade = [&](int r) { return r < 8 - c.circleSize / 100 && !c.enlargeFlag; };
        auto snowMade = [&](int s) { return s <= 3 && !c.snowFlag; };
        std::uint32_t seed = 1;
        Wave2 want;
        // Tries seeds until one gives the wanted pair of draws. There are 100 possible pairs, so
        // one turns up long before the bound.
        for (; seed < 100000; ++seed) {
            want = predictWave2(seed, 4, 5.0f, enlargeMade, snowMade);
            if (want.r == c.r && want.s == c.s) break;
        }
        ASSERT_LT(seed, 100000u);
        // Checks the rule used for the prediction against the table before the controller is put
        // to the test.
        ASSERT_EQ(want.enlargeTurn.has_value(), c.enlarge);
        ASSERT_EQ(want.snowTurn.has_value(), c.snow);

        Arena a = clearedFirstWave(c.circleSize, c.enlargeFlag, c.snowFlag);
        a.e->random().reseed(seed);
        a.frames(1);
        ASSERT_EQ(a.waves->waveNumber, 2);

        const auto& points = a.waves->circleArea.enemyPositions;
        auto enlarges = a.childrenWith<EnlargePowerup>();
        ASSERT_EQ(enlarges.size(), c.enlarge ? 1u : 0u);
        if (c.enlarge) {
            // The enlarge power-up sits 1.5 above the wave's first point and the snow one 1.5
            // above its last, so the two stay apart unless those points lie close together.
            EXPECT_NEAR(enlarges[0]->position().x, points.front().x, 1e-5f);
            EXPECT_NEAR(enlarges[0]->position().y, points.front().y + 1.5f, 1e-5f);
            EXPECT_NEAR(enlarges[0]->rotation(), static_cast<float>(*want.enlargeTurn), 1e-4f);
        }
        auto snows = a.childrenWith<SnowPowerup>();
        ASSERT_EQ(snows.size(), c.snow ? 1u : 0u);
        if (c.snow) {
            EXPECT_NEAR(snows[0]->position().x, points.back().x, 1e-5f);
            EXPECT_NEAR(snows[0]->position().y, points.back().y + 1.5f, 1e-5f);
            EXPECT_NEAR(snows[0]->rotation(), static_cast<float>(*want.snowTurn), 1e-4f);
        }
        // A power-up raises its flag before its first frame.
        a.frames(1);
        // The either-or is evaluated before the choice of 1 or 0, so a flag reads 1 if its
        // power-up was made now or it was set beforehand.
        EXPECT_EQ(a.e->prefs().getInt("EnlargePowerupExists", 0), c.enlarge || c.enlargeFlag ? 1 : 0);
        EXPECT_EQ(a.e->prefs().getInt("SnowPowerupExists", 0), c.snow || c.snowFlag ? 1 : 0);
    }
}

TEST(EnemyWaveController, ContinueReplacesSmashedEnemiesAndEveryChaser) {
    // Nobody smashed is the edge case: no enemy is added, yet the chasers are still exchanged.
    for (int killed : {0, 3}) {
        SCOPED_TRACE(killed);
        Arena a;
        a.frames(1);
        EnemyWaveController& w = *a.waves;
        auto enemies = liveEnemies(*a.holder);
        for (int i = 0; i < killed; ++i)
            a.e->destroy(enemies[static_cast<std::size_t>(i)]);
        // Refs rather than pointers, so that the check after the next frame can tell whether a
        // survivor was destroyed.
        std::vector<engine::Ref<engine::GameObject>> survivors(enemies.begin() + killed, enemies.end());
        EnemyWaveController::enemiesKilled = killed;
        EnemyWaveController::highScore = 25;
        engine::Ref<engine::GameObject> oldChaser = w.redEnemies[0];

        w.ContinueMainLevel();

        // Checked before any physics step moves the new chasers.
        EXPECT_EQ(w.circleArea.numberOfEnemies, killed);
        EXPECT_EQ(w.circleArea.enemyPositions.size(), static_cast<std::size_t>(killed));
        EXPECT_EQ(liveEnemies(*a.holder).size(), 10u);
        for (engine::GameObject* go : liveEnemies(*a.holder)) {
            EXPECT_EQ(go->getComponent<Enemy>()->radius, 4.0f);
            EXPECT_EQ(go->getComponent<Enemy>()->circleAreaPosition, (Vec2{0.0f, 1.0f}));
        }
        EXPECT_NE(w.redEnemies[0].get(), oldChaser.get());
        // The replaced chasers get the drawn speeds of later waves, not the template's, even
        // though this is still wave 1: from 2 to 4.5, on a ring of 9 to 13.
        expectFreshChasers(w);
        EXPECT_EQ(EnemyWaveController::enemiesKilled, 0);
        // Continuing keeps the score and the wave, and puts just the kill counter back to 0.
        EXPECT_EQ(EnemyWaveController::highScore, 25);
        EXPECT_EQ(w.waveNumber, 1);
        EXPECT_EQ(field<int>(w, "numberOfEnemies"), 10);
        EXPECT_EQ(w.lastNumberOfEnemies, 10);

        // The old chaser is gone once this frame has run, and the count must still be 10
        // afterwards.
        a.frames(1);
        EXPECT_FALSE(oldChaser);
        for (const auto& s : survivors)
            EXPECT_TRUE(s);
        EXPECT_EQ(liveEnemies(*a.holder).size(), 10u);
    }
}
