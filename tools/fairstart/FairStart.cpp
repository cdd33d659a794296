/*
 * Plays one seeded run of the arena without input and measures crash times and the distance of the
 * nearest chaser. play owns the engine and drives it through the helpers, which look up the
 * vehicle, chasers and controllers by tag on each call. Time moves on only through frame, so
 * distances read right after a continue show the positions before anything moves again.
 */
#include "FairStart.h"

#include "engine/core/Log.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/Engine.h"
#include "game/gameplay/GameManager.h"
#include "game/modes/EnemyWaveController.h"
#include "game/state/PrefKeys.h"

#include <algorithm>
#include <limits>

namespace fairstart {

namespace {

constexpr float kFrame = 1.0f / 60.0f;

void frame(engine::Engine& e) {
    e.input().beginFrame();
    e.frame(kFrame);
}

// A hidden vehicle sprite is the sign of a crash; a missing vehicle or sprite counts as one too,
// which ends the waiting loops.
bool crashed(engine::Engine& e) {
    engine::GameObject* vehicle = e.findWithTag("Player");
    auto* sprite = vehicle ? vehicle->getComponent<engine::SpriteRenderer>() : nullptr;
    return !sprite || !sprite->enabled();
}

/// Game seconds until the vehicle crashes, at most `limit`.
float untilCrash(engine::Engine& e, float limit) {
    float start = e.time().time();
    // The state is tested before each frame, so a vehicle that has already crashed gives 0, and
    // the limit can be overshot by a part of a frame.
    while (!crashed(e) && e.time().time() - start < limit)
        frame(e);
    return e.time().time() - start;
}

// Infinity when there is no vehicle or no live chaser; chasers already marked for destruction are
// skipped.
float closestChaser(engine::Engine& e) {
    engine::GameObject* vehicle = e.findWithTag("Player");
    float best = std::numeric_limits<float>::infinity();
    if (!vehicle) return best;
    for (engine::GameObject* chaser : e.findAllWithTag("EnemyRed"))
        if (!chaser->destroyRequested())
            best = std::min(best, engine::Vec2::distance(chaser->position().xy(), vehicle->position().xy()));
    return best;
}

game::EnemyWaveController& waves(engine::Engine& e) {
    return *e.findWithTag("Enemy")->getComponent<game::EnemyWaveController>();
}

/// The rewarded continue, in the order the ad manager gives it.
void continueRun(engine::Engine& e) {
    e.findWithTag("GameManager")->getComponent<game::GameManager>()->ContinueMainLevel();
    waves(e).ContinueMainLevel();
}

/// Smashes the whole wave at once and runs until the next one has appeared.
void clearWave(engine::Engine& e) {
    game::EnemyWaveController& w = waves(e);
    int wave = w.waveNumber;
    for (engine::GameObject* enemy : e.findAllWithTag("Obstacle")) {
        e.destroy(enemy);
        // The kill is counted by hand here, next to the direct destroy.
        ++game::EnemyWaveController::enemiesKilled;
    }
    // Gives up after 3600 frames, one minute at 60 frames a second, if the wave number never
    // changes.
    for (int i = 0; i < 60 * 60 && w.waveNumber == wave; ++i)
        frame(e);
}

} // namespace

Run play(const std::vector<std::filesystem::path>& assetRoots, std::uint32_t seed, const std::string& vehicle,
         float limit) {
    engine::Engine::Options options;
    options.assetRoots = assetRoots;
    options.seed = seed;
    // The arena's ad manager says it has no ad service here: the continue below is given directly.
    engine::LogCapture quiet;
    // Declared after the log capture, so the engine is destroyed first and its shutdown is still
    // captured.
    engine::Engine e(std::move(options));
    // Stored before the scene loads, so the choice is in place when the level starts.
    if (!vehicle.empty()) game::PrefKeys::selectedVehicle.set(e.prefs(), vehicle);
    e.loadSceneNow("Level Main");
    Run run;
    run.seed = seed;
    frame(e);
    run.chaserAtStart = closestChaser(e);
    run.firstCrash = untilCrash(e, limit);
    // Index 0 continues in wave 1 and plays on to the next crash; 1 and 2 first clear the current
    // wave, then continue in waves 2 and 3.
    for (int wave = 0; wave < 3; ++wave) {
        if (wave > 0) clearWave(e);
        continueRun(e);
        run.chaserAfterContinue[wave] = closestChaser(e);
        if (wave == 0) run.crashAfterContinue = untilCrash(e, limit);
    }
    return run;
}

} // namespace fairstart
