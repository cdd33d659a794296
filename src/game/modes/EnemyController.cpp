#include "game/modes/EnemyController.h"

#include "engine/core/Counters.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider2D.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/Assets.h"
#include "engine/scene/Engine.h"
#include "game/audio/AudioManager.h"
#include "game/audio/MusicSwitch.h"
#include "game/enemies/Enemy.h"
#include "game/state/PrefKeys.h"
#include "game/state/SavedValues.h"

#include <algorithm>
#include <string>

namespace game {

float EnemyController::enemiesKilled = 0.0f;

ENGINE_REGISTER_COMPONENT(EnemyController)
ENGINE_COUNTER(EnemyController, enemiesKilled)

namespace {

std::string tooManyEnemies(const std::vector<EnemyCreaterInCircle>& areas, const engine::GameObject&) {
    long long total = 0;
    for (const EnemyCreaterInCircle& area : areas)
        total += std::max(area.numberOfEnemies, 0);
    if (total <= EnemyController::kMaxEnemies) return {};
    return "the areas ask for " + std::to_string(total) + " enemies in all; a level takes at most " +
           std::to_string(EnemyController::kMaxEnemies);
}

} // namespace

void EnemyController::describe(engine::TypeBuilder<EnemyController>& t) {
    t.field<&EnemyController::numberOfEnemies>("numberOfEnemies")
        .runtime()
        .field<&EnemyController::enemyPosition>("enemyPosition")
        .runtime()
        .field<&EnemyController::enemyPrefab>("enemyPrefab")
        .field<&EnemyController::player>("player")
        .field<&EnemyController::crushParticles>("crushParticles")
        .field<&EnemyController::levelWonClosingAnimation>("levelWonClosingAnimation")
        .field<&EnemyController::circleAreas>("circleAreas")
        .rule<&tooManyEnemies>()
        .op<&EnemyController::ContinueMainLevel>("ContinueMainLevel");
}

void EnemyController::OnStart() {
    player = engine().findWithTag("Player");
    enemiesKilled = 0.0f;
    for (std::size_t i = 0; i < circleAreas.size(); ++i) {
        EnemyCreaterInCircle& area = circleAreas[i];
        if (area.numberOfEnemies < 0) {
            // Counted as it stands, a negative count could never be reached and the level never won.
            engine::logWarning("EnemyController on " + gameObject().path() + ": area " + std::to_string(i) +
                               " asks for " + std::to_string(area.numberOfEnemies) +
                               " enemies; it gets none");
            area.numberOfEnemies = 0;
        }
        numberOfEnemies += area.numberOfEnemies;
    }
    if (!enemyPrefab && numberOfEnemies > 0)
        engine::logWarning("EnemyController on " + gameObject().path() +
                           " has no enemyPrefab; its level cannot be won");

    engine::Random& random = engine().random();
    for (EnemyCreaterInCircle& area : circleAreas) {
        // All of an area's points first, then a turn for each enemy as it is made: seeded levels
        // depend on that order of draws.
        area.CreatePositions(random);
        for (engine::Vec2 point : area.enemyPositions) {
            enemyPosition = point;
            float turn = static_cast<float>(random.range(0, 120));
            if (!enemyPrefab) continue;
            engine::GameObject* made =
                engine().instantiate(*enemyPrefab.object, {point.x, point.y, 0.0f}, turn, &gameObject());
            if (auto* enemy = made->getComponent<Enemy>()) {
                enemy->circleAreaPosition = area.circleAreaPosition;
                enemy->radius = area.radius;
            }
        }
    }
    PrefKeys::levelCoinGiven.set(engine().prefs(), 0);
}

void EnemyController::OnFrame() {
    if (enemiesKilled != static_cast<float>(numberOfEnemies)) return;
    PayBonus();
    // The sprite is off after a crash, a time-up or a win: the level is won once, and not at all by a
    // vehicle that is already out.
    auto* sprite = player ? player->getComponent<engine::SpriteRenderer>() : nullptr;
    if (!sprite || !sprite->enabled()) return;
    WinLevel();
}

void EnemyController::PayBonus() {
    engine::Prefs& prefs = engine().prefs();
    if (PrefKeys::levelCoinGiven.get(prefs) == 1) return;
    SavedValues::addCoins(prefs, 500, 100);
    PrefKeys::levelCoinGiven.set(prefs, 1);
}

void EnemyController::WinLevel() {
    if (crushParticles) engine().instantiate(*crushParticles.object, player->position(), 0.0f);
    player->getComponent<engine::SpriteRenderer>()->setEnabled(false);
    for (auto* collider : player->getComponents<engine::Collider2D>())
        collider->setEnabled(false);

    engine::Prefs& prefs = engine().prefs();
    if (auto* audio = engine().findComponent<AudioManager>()) {
        if (PrefKeys::soundEnabled.get(prefs, 0) == 1) audio->Play("LevelWonSound");
        MusicSwitch::endOfRun(engine());
    }
    if (levelWonClosingAnimation) levelWonClosingAnimation->setActive(true);

    // The ladder moves on to the level after the one just won, and never back. Adding one to the
    // stored level instead would skip a level after a won level is played again from its panel's
    // restart (the stored level is already the next one then), and would climb from wherever the
    // ladder stands when an earlier level is played again. Outside the ladder's scenes the stored level
    // is the one played. Below, not "other than": a stored level already past the last (a hand edit)
    // must not climb on to scenes that do not exist.
    int stored = PrefKeys::level.get(prefs);
    int won = sceneLevel() > 0 ? sceneLevel() : stored;
    if (won < kLastLevel && stored < won + 1) PrefKeys::level.set(prefs, won + 1);
}

int EnemyController::sceneLevel() const {
    return levelOfRunningScene(engine());
}

int EnemyController::levelOfRunningScene(const engine::Engine& engine) {
    int index = engine.sceneBuildIndex();
    return index >= 2 && index <= kLastLevel + 1 ? index - 1 : 0;
}

int EnemyController::sceneIndexOfLevel(int level) {
    return SavedValues::add(level, 1);
}

bool EnemyController::hasLevelScene(engine::Engine& engine, int index) {
    return index >= 2 && index < static_cast<int>(engine.assets().buildList().size());
}

void EnemyController::ContinueMainLevel() {}

} // namespace game
