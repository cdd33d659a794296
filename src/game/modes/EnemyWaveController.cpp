#include "game/modes/EnemyWaveController.h"

#include "engine/core/Counters.h"
#include "engine/core/Log.h"
#include "engine/prefs/Prefs.h"
#include "engine/scene/Engine.h"
#include "game/audio/AudioManager.h"
#include "game/enemies/Enemy.h"
#include "game/enemies/EnemyRed.h"
#include "game/gameplay/PlayerMovement.h"
#include "game/state/PrefKeys.h"
#include "game/state/SavedValues.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace game {

namespace {
/// The vehicle's first seconds at its start with no hand on it, and how far from that stretch a chaser
/// may start (world units): a chaser slower than the vehicle needs most of that to reach it.
constexpr float kStartSeconds = 3.0f;
constexpr float kStartLane = 6.0f;
} // namespace

int EnemyWaveController::enemiesKilled = 0;
int EnemyWaveController::highScore = 0;

ENGINE_REGISTER_COMPONENT(EnemyWaveController)
ENGINE_COUNTER(EnemyWaveController, enemiesKilled)
ENGINE_COUNTER(EnemyWaveController, highScore)

void EnemyWaveController::describe(engine::TypeBuilder<EnemyWaveController>& t) {
    t.field<&EnemyWaveController::waveNumber>("waveNumber")
        .field<&EnemyWaveController::numberOfEnemies>("numberOfEnemies")
        .runtime()
        .field<&EnemyWaveController::lastNumberOfEnemies>("lastNumberOfEnemies")
        .within(1, 500)
        .field<&EnemyWaveController::startRadius>("startRadius")
        .field<&EnemyWaveController::increaseRate>("increaseRate")
        .field<&EnemyWaveController::increaseSpeed>("increaseSpeed")
        .field<&EnemyWaveController::enemyPosition>("enemyPosition")
        .runtime()
        .field<&EnemyWaveController::enemyPrefab>("enemyPrefab")
        .field<&EnemyWaveController::redEnemyPrefab>("redEnemyPrefab")
        .field<&EnemyWaveController::circleBackground>("circleBackground")
        .field<&EnemyWaveController::newCircleBackgrounSize>("newCircleBackgrounSize")
        .runtime()
        .field<&EnemyWaveController::sizeIncreased>("sizeIncreased")
        .runtime()
        .field<&EnemyWaveController::redEnemies>("redEnemies")
        .field<&EnemyWaveController::angle>("angle")
        .field<&EnemyWaveController::enlargePowerupPrefab>("enlargePowerupPrefab")
        .field<&EnemyWaveController::snowPowerupPrefab>("snowPowerupPrefab")
        .field<&EnemyWaveController::maximumNumberOfEnemies>("maximumNumberOfEnemies")
        .field<&EnemyWaveController::circleArea>("circleArea")
        .op<&EnemyWaveController::IncreaseSize>("IncreaseSize")
        .op<&EnemyWaveController::ContinueMainLevel>("ContinueMainLevel");
}

void EnemyWaveController::OnStart() {
    highScore = 0;
    waveNumber = 1;
    enemiesKilled = 0;
    maximumNumberOfEnemies = 500;
    newCircleBackgrounSize = 1.0f;

    circleArea.radius = startRadius;
    circleArea.numberOfEnemies = lastNumberOfEnemies;
    circleArea.circleAreaPosition = {0.0f, 1.0f};
    circleArea.CreatePositions(engine().random());
    numberOfEnemies = lastNumberOfEnemies;
    CreateWaveEnemies();

    // The first wave's chaser keeps the speed and turn rate its template gives it.
    redEnemies.assign(static_cast<std::size_t>(waveNumber), nullptr);
    redEnemies[0] = PlaceChaser(true, true);

    // A flag left behind by an interrupted run must not keep power-ups away.
    PrefKeys::enlargePowerupExists.set(engine().prefs(), 0);
    PrefKeys::snowPowerupExists.set(engine().prefs(), 0);
}

void EnemyWaveController::OnFrame() {
    if (numberOfEnemies != enemiesKilled) return;
    if (!sizeIncreased) {
        DestroyChasers();
        newCircleBackgrounSize += increaseRate;
        if (PrefKeys::soundEnabled.get(engine().prefs(), 1) == 1) PlaySound("LevelWonSound", 1.5f);
        sizeIncreased = true;
    }
    IncreaseSize();
}

void EnemyWaveController::IncreaseSize() {
    if (circleBackground) {
        engine::Vec3 scale = circleBackground->localScale();
        if (scale.x < newCircleBackgrounSize) {
            float grow = engine().time().deltaTime() * increaseSpeed;
            circleBackground->setLocalScale({scale.x + grow, scale.y + grow, scale.z});
            return;
        }
    } else {
        // Without an arena to grow the waves still have to come, so the target counts as reached.
        static bool warned = false;
        if (!warned)
            engine::logWarning("EnemyWaveController on '" + gameObject().path() +
                               "' has no circleBackground; the arena will not grow");
        warned = true;
    }

    waveNumber += 1;
    // The target scale, not the one reached: growth overshoots a little.
    circleArea.radius = newCircleBackgrounSize * startRadius;
    // The cap looks at the previous size, so the wave that first passes it keeps its full size.
    int size = lastNumberOfEnemies < maximumNumberOfEnemies
                   ? static_cast<int>(static_cast<float>(lastNumberOfEnemies) * 1.45f)
                   : maximumNumberOfEnemies;
    circleArea.numberOfEnemies = size;
    lastNumberOfEnemies = size;
    circleArea.circleAreaPosition = {0.0f, 1.0f};
    circleArea.CreatePositions(engine().random());
    numberOfEnemies = lastNumberOfEnemies;
    CreateWaveEnemies();
    enemiesKilled = 0;
    sizeIncreased = false;
    CreateRandomChasers(false);

    engine::Prefs& prefs = engine().prefs();
    engine::Random& random = engine().random();
    int r = random.range(0, 10);
    if (r < 8 - SavedValues::ballSize(prefs) / 100 && PrefKeys::enlargePowerupExists.get(prefs) == 0 &&
        !circleArea.enemyPositions.empty())
        Spawn(enlargePowerupPrefab, circleArea.enemyPositions.front() + engine::Vec2{0.0f, 1.5f},
              static_cast<float>(random.range(0, 120)), &gameObject());
    int s = random.range(0, 10);
    if (s <= 3 && PrefKeys::snowPowerupExists.get(prefs) == 0)
        Spawn(snowPowerupPrefab, enemyPosition + engine::Vec2{0.0f, 1.5f},
              static_cast<float>(random.range(0, 120)), &gameObject());
}

void EnemyWaveController::ContinueMainLevel() {
    // Survivors stay where they are; each smashed enemy comes back at a new point of the same disc.
    circleArea.numberOfEnemies = enemiesKilled;
    circleArea.CreatePositions(engine().random());
    CreateWaveEnemies();
    DestroyChasers();
    // The continue has just put the vehicle back at its start.
    CreateRandomChasers(true);
    enemiesKilled = 0;
}

void EnemyWaveController::CreateWaveEnemies() {
    for (engine::Vec2 point : circleArea.enemyPositions) {
        enemyPosition = point;
        engine::GameObject* made =
            Spawn(enemyPrefab, point, static_cast<float>(engine().random().range(0, 120)), &gameObject());
        if (!made) continue;
        if (auto* enemy = made->getComponent<Enemy>()) {
            enemy->circleAreaPosition = circleArea.circleAreaPosition;
            enemy->radius = circleArea.radius;
        }
    }
}

engine::GameObject* EnemyWaveController::PlaceChaser(bool randomRotation, bool clearAhead) {
    engine::Random& random = engine().random();
    angle = random.angle();
    float r = circleArea.radius;
    // Two separate draws, so the ring is slightly uneven; it is centred on the origin, not the disc.
    int k1 = random.range(5, 10);
    int k2 = random.range(5, 10);
    engine::Vec2 at{std::cos(angle) * (r + static_cast<float>(k1)),
                    std::sin(angle) * (r + static_cast<float>(k2))};
    if (clearAhead) at = ClearOfTheStart(at);
    // The turn is drawn after the position, so seeded runs place the same ring.
    float rotation = randomRotation ? static_cast<float>(random.range(0, 120)) : 0.0f;
    return Spawn(redEnemyPrefab, at, rotation, nullptr);
}

engine::Vec2 EnemyWaveController::ClearOfTheStart(engine::Vec2 at) const {
    const engine::GameObject* vehicle = engine().findWithTag("Player");
    if (!vehicle) return at;
    const PlayerMovement* driving = vehicle->getComponent<PlayerMovement>();
    const float speed = driving ? driving->speed : 0.0f;
    // The stretch the vehicle drives with no hand on it, before a new player has found the controls.
    const engine::Vec2 from = vehicle->position().xy();
    const engine::Vec2 ahead = vehicle->up() * (speed * kStartSeconds);
    const float length2 = ahead.dot(ahead);
    const float t = length2 > 0.0f ? std::clamp((at - from).dot(ahead) / length2, 0.0f, 1.0f) : 0.0f;
    if (engine::Vec2::distance(at, from + ahead * t) >= kStartLane) return at;
    // The ring is centred on the origin, so its far side is as far out as the point drawn; no draw is
    // added, so every other seeded placement stays as it was.
    return -at;
}

void EnemyWaveController::CreateRandomChasers(bool clearAhead) {
    engine::Random& random = engine().random();
    redEnemies.assign(static_cast<std::size_t>(waveNumber > 0 ? waveNumber : 0), nullptr);
    for (auto& slot : redEnemies) {
        engine::GameObject* chaser = PlaceChaser(false, clearAhead);
        float speed = random.range(2.0f, 4.0f + 0.5f * static_cast<float>(waveNumber));
        float rotationSpeed = static_cast<float>(random.range(20, 80));
        if (chaser)
            if (auto* red = chaser->getComponent<EnemyRed>()) {
                red->speed = speed;
                red->rotationSpeed = rotationSpeed;
            }
        slot = chaser;
    }
}

void EnemyWaveController::DestroyChasers() {
    for (auto& chaser : redEnemies)
        if (chaser) engine().destroy(chaser.get());
}

engine::GameObject* EnemyWaveController::Spawn(const engine::Template& tmpl, engine::Vec2 at, float rotation,
                                               engine::GameObject* parent) {
    if (!tmpl) {
        static bool warned = false;
        if (!warned)
            engine::logWarning("EnemyWaveController on '" + gameObject().path() +
                               "' is missing a template; the wave is created without it");
        warned = true;
        return nullptr;
    }
    return engine().instantiate(*tmpl.object, engine::Vec3{at.x, at.y, 0.0f}, rotation, parent);
}

void EnemyWaveController::PlaySound(const char* name, float pitch) {
    // Tests and tools run scenes without the audio manager; the game is silent then.
    if (auto* audio = engine().findComponent<AudioManager>()) audio->PlayWithPitch(name, pitch);
}

} // namespace game
