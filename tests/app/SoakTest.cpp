#include "app/Autoplay.h"
#include "engine/ads/AdConfig.h"
#include "engine/ads/AdService.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/Display.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/EngineSystem.h"
#include "game/modes/EnemyWaveController.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <string>

using namespace game;
using namespace app;

namespace {

/// Seconds of play to soak: TOWSMASH_SOAK_SECONDS (a long run by hand), else two minutes in every
/// build; headless frames run far faster than real time, under the sanitizers too.
double soakSeconds() {
    if (const char* s = std::getenv("TOWSMASH_SOAK_SECONDS")) {
        char* end = nullptr;
        double v = std::strtod(s, &end);
        if (end != s && v > 0.0) return v;
    }
    return 120.0;
}

/// A player's thumb slipping: now and then a random stick wins over the autoplay for a moment.
class StickNoise final : public engine::EngineSystem {
public:
    explicit StickNoise(std::uint32_t seed) : random_(seed) {}
    void afterInput(engine::Engine& e) override {
        if (left_ == 0 && random_.value() < 0.01f) {
            left_ = random_.range(5, 40);
            float a = random_.angle(), r = random_.value();
            stick_ = {std::cos(a) * r, std::sin(a) * r};
        }
        if (left_ > 0) {
            --left_;
            e.input().setStickOverride(stick_);
        }
    }

private:
    engine::Random random_;
    int left_ = 0;
    engine::Vec2 stick_;
};

/// Notes that a scene load replaced the scene during the frame.
class LoadWatch final : public engine::EngineSystem {
public:
    void sceneLoaded(engine::Engine&) override { loaded = true; }
    bool loaded = false;
};

int numberOfEnemies(const EnemyWaveController& waves) {
    const engine::Field* f = waves.type().findField("numberOfEnemies");
    return *static_cast<const int*>(f->address(const_cast<EnemyWaveController*>(&waves)));
}

} // namespace

// Minutes of autoplay in the endless arena with random stick and pointer noise and scene reloads at
// random moments (mid-wave, mid-crash). After every frame: coins never go negative, the score is the
// smashes paid for since the run began, the live enemies are the wave's size less its kills, there is
// one vehicle and one ball, and nothing but enemies, chasers and recent effects adds objects.
TEST(Soak, AutoplayUnderNoiseAndReloadsKeepsTheRunConsistentEveryFrame) {
    testsupport::TempDir dir;
    engine::Engine::Options options;
    options.assetRoots = {testsupport::gameAssets(), testsupport::generatedAssets()};
    options.prefsPath = (dir.path() / "prefs.sqlite3").string();
    options.seed = 29;
    engine::Engine e(std::move(options));
    auto* autoplay = e.addSystem(std::make_unique<Autoplay>(29));
    // Placeholder ads that play to their end, so the autoplay's continues come back through them.
    auto* ads =
        e.addSystem(std::make_unique<engine::AdService>(e, engine::AdConfig{"2468024", "1357913", true, ""}));
    e.addSystem(std::make_unique<StickNoise>(31));
    auto* display = e.addSystem(engine::Display::create(true, 540, 960));
    e.addSystem(engine::AudioSystem::create(engine::AudioSystem::Mode::Silent));
    auto* watch = e.addSystem(std::make_unique<LoadWatch>());
    e.input().setScreenSize(540, 960);
    engine::LogCapture quiet;
    e.loadSceneNow("Level Main");

    engine::Random noise(37);
    const long frames = static_cast<long>(soakSeconds() * 60.0);
    int coinBase = e.prefs().getInt("coin", 0);
    int lastScore = 0, baseline = -1, reloads = 0, smashes = 0, crashesThisRun = 0;
    bool wasCrashed = false;
    std::deque<float> smashTimes;
    float nextReload = noise.range(10.0f, 30.0f);
    long gesture = 0, offScene = 0;
    bool tapRelease = false;

    for (long frame = 1; frame <= frames; ++frame) {
        engine::Input& in = e.input();
        in.beginFrame();
        if (tapRelease) {
            in.releasePointer();
            tapRelease = false;
        }
        // Pointer noise: taps and drags anywhere below the top strip, where the pause button sits (a
        // pause would stop the soak rather than test it).
        auto somewhere = [&] { return engine::Vec2{noise.range(0.0f, 540.0f), noise.range(120.0f, 960.0f)}; };
        if (gesture > 0) {
            in.movePointer(in.pointerPosition() +
                           engine::Vec2{noise.range(-20.0f, 20.0f), noise.range(-20.0f, 20.0f)});
            if (--gesture == 0) in.releasePointer();
        } else if (noise.value() < 0.004f) {
            in.pressPointer(somewhere());
            gesture = noise.range(1, 90);
        } else if (noise.value() < 0.002f) {
            in.pressPointer(somewhere());
            tapRelease = true;
        }
        if (e.time().time() >= nextReload) {
            e.loadScene("Level Main");
            nextReload = e.time().time() + noise.range(10.0f, 40.0f);
        }
        // A button may lead elsewhere (the main menu); the soak belongs in the arena.
        offScene = e.sceneName() == "Level Main" ? 0 : offScene + 1;
        if (offScene == 60) e.loadScene("Level Main");

        if (ads->showing()) {
            // The program's frame under an ad: the game stands still.
            ads->updateShowing(1.0f / 60.0f);
            continue;
        }
        watch->loaded = false;
        e.frame(1.0f / 60.0f);
        if (frame % 30 == 0) display->draw(e);

        const int coin = e.prefs().getInt("coin", 0);
        ASSERT_GE(coin, 0) << "frame " << frame;
        if (watch->loaded) {
            // The new run's counters are reset before its first frame; until then the old ones stand.
            ++reloads;
            coinBase = coin;
            lastScore = 0;
            baseline = -1;
            crashesThisRun = 0;
            wasCrashed = false;
            smashTimes.clear();
            continue;
        }
        if (e.sceneName() != "Level Main") continue;

        int enemies = 0, chasers = 0, vehicles = 0, balls = 0;
        bool crashed = false;
        e.forEachActive([&](engine::GameObject& go) {
            const std::string& tag = go.tag();
            enemies += tag == "Obstacle";
            chasers += tag == "EnemyRed";
            balls += tag == "Circle";
            if (tag == "Player") {
                ++vehicles;
                crashed = !go.getComponent<engine::SpriteRenderer>()->enabled();
            }
            return true;
        });
        const int score = EnemyWaveController::highScore;
        ASSERT_EQ(coin - coinBase, 3 * score)
            << "frame " << frame << ": every smash pays 3 coins, nothing else does";
        const auto* waves = e.findComponent<EnemyWaveController>();
        ASSERT_NE(waves, nullptr);
        ASSERT_EQ(enemies, numberOfEnemies(*waves) - EnemyWaveController::enemiesKilled) << "frame " << frame;
        ASSERT_EQ(vehicles, 1) << "frame " << frame;
        ASSERT_EQ(balls, 1) << "frame " << frame;

        // Each smash leaves an effect for 2 seconds and the crash one until the next load; past those,
        // enemies, chasers and at most two power-ups, the count is what the run started with.
        for (int s = lastScore; s < score; ++s)
            smashTimes.push_back(e.time().time());
        smashes += score - lastScore;
        lastScore = score;
        while (!smashTimes.empty() && e.time().time() - smashTimes.front() > 2.1f)
            smashTimes.pop_front();
        // The ad's overlay goes at the end of the frame its ad ended in; it is not the game's.
        int overlay = 0;
        if (engine::GameObject* ad = e.findByPath("/AdOverlay")) {
            std::function<void(engine::GameObject&)> count = [&](engine::GameObject& go) {
                ++overlay;
                for (const auto& child : go.children())
                    count(*child);
            };
            count(*ad);
        }
        // A crash leaves the vehicle's wreck for a moment (a single object).
        const int wreck = e.findByPath("/Wreck") ? 1 : 0;
        const int others = static_cast<int>(e.objectCount()) - enemies - chasers - overlay - wreck;
        if (baseline < 0) baseline = others;
        // A crash's effect stays until the next load, also after the run is continued.
        if (crashed && !wasCrashed) ++crashesThisRun;
        wasCrashed = crashed;
        ASSERT_LE(others, baseline + 2 + static_cast<int>(smashTimes.size()) + crashesThisRun)
            << "frame " << frame << ": objects left behind";
    }
    RecordProperty("smashes", smashes);
    RecordProperty("crashes", autoplay->crashes());
    RecordProperty("continues", autoplay->continues());
    RecordProperty("reloads", reloads);
    EXPECT_GT(smashes, 0);
    EXPECT_GT(reloads, 0);
    EXPECT_GT(autoplay->continues(), 0);
}

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr int kStallSeeds = 2;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr int kStallSeeds = 2;
#else
constexpr int kStallSeeds = 8;
#endif
#else
constexpr int kStallSeeds = 8;
#endif

} // namespace

// Left to itself for ten minutes (TOWSMASH_SOAK_SECONDS for longer), seed after seed, the autoplay
// keeps the game busy: no minute of play passes without a smash or a crash. It used to circle a last
// enemy its sweeps kept missing, or a wave too tight for a safe circle, for ever.
TEST(Soak, AutoplayKeepsSmashingOrCrashingEveryMinuteWhateverTheSeed) {
    const double seconds = std::max(600.0, soakSeconds());
    // Seeds 2, 3 and 8 used to stall within six minutes.
    const std::uint32_t seeds[] = {2, 3, 8, 1, 4, 5, 6, 7};
    for (int n = 0; n < kStallSeeds; ++n) {
        const std::uint32_t seed = seeds[n];
        SCOPED_TRACE("seed " + std::to_string(seed));
        auto e = testsupport::makeEngine({testsupport::gameAssets(), testsupport::generatedAssets()}, seed);
        auto* autoplay = e->addSystem(std::make_unique<Autoplay>(seed));
        auto* ads = e->addSystem(
            std::make_unique<engine::AdService>(*e, engine::AdConfig{"2468024", "1357913", true, ""}));
        e->addSystem(engine::Display::create(true, 540, 960));
        e->input().setScreenSize(540, 960);
        engine::LogCapture quiet;
        e->loadSceneNow("Level Main");
        int score = -1, crashes = -1;
        double lastEvent = 0.0, longestQuiet = 0.0;
        while (e->time().preciseTime() < seconds) {
            e->input().beginFrame();
            if (ads->showing()) {
                ads->updateShowing(1.0f / 60.0f);
                continue;
            }
            e->frame(1.0f / 60.0f);
            const double now = e->time().preciseTime();
            if (EnemyWaveController::highScore != score || autoplay->crashes() != crashes) {
                score = EnemyWaveController::highScore;
                crashes = autoplay->crashes();
                lastEvent = now;
            }
            longestQuiet = std::max(longestQuiet, now - lastEvent);
            ASSERT_LT(now - lastEvent, 60.0) << "a minute without a smash or a crash, at " << now << " s";
        }
        RecordProperty("longestQuietSeed" + std::to_string(seed), static_cast<int>(longestQuiet));
    }
}
