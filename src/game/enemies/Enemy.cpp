#include "game/enemies/Enemy.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/DataError.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider2D.h"
#include "engine/prefs/Prefs.h"
#include "engine/scene/Assets.h"
#include "engine/scene/Engine.h"
#include "game/enemies/EnemyCreaterInCircle.h"
#include "game/modes/EnemyController.h"
#include "game/modes/EnemyWaveController.h"
#include "game/screens/GameVariables.h"
#include "game/state/PrefKeys.h"
#include "game/state/SavedValues.h"

#include <string>

namespace game {

ENGINE_REGISTER_COMPONENT(Enemy)

namespace {

/// The interface found by the last enemy to start. A wave's enemies all start in one frame, and each
/// looking for the interface afresh walked every enemy before it in the scene: 552 enemies made a
/// quarter of a million visits, 100,000 minutes of them. The scene has one interface, so within a frame
/// the one found stands while it is there and shown.
struct HudSeen {
    const engine::Engine* engine = nullptr;
    long frame = -1;
    engine::Ref<GameVariables> hud;
};
thread_local HudSeen hudSeen;

GameVariables* hudFor(engine::Engine& engine) {
    HudSeen& seen = hudSeen;
    if (seen.engine == &engine && seen.frame == engine.time().frameCount())
        if (GameVariables* hud = seen.hud.get(); hud && hud->gameObject().activeInHierarchy()) return hud;
    GameVariables* hud = engine.findComponent<GameVariables>();
    seen = {&engine, engine.time().frameCount(), hud};
    return hud;
}

} // namespace

void Enemy::describe(engine::TypeBuilder<Enemy>& t) {
    t.field<&Enemy::inTouchWithObstacle>("inTouchWithObstacle")
        .runtime()
        .field<&Enemy::circleAreaPosition>("circleAreaPosition")
        .field<&Enemy::radius>("radius")
        .field<&Enemy::randomAngle>("randomAngle");
}

void Enemy::OnContactBegin(engine::Collider2D& other) {
    if (other.gameObject().compareTag("Circle")) Smash();
}

void Enemy::OnContactPersist(engine::Collider2D& other) {
    if (!other.gameObject().compareTag("Obstacle")) return;
    inTouchWithObstacle = true;
    wantFrameCalls(true);
}

void Enemy::OnContactEnd(engine::Collider2D& other) {
    if (!other.gameObject().compareTag("Obstacle")) return;
    inTouchWithObstacle = false;
    wantFrameCalls(false);
}

namespace {
/// About half an enemy as drawn (world units): how much of one a label may not cover.
constexpr float kDrawnRadius = 0.45f;
/// Fresh points tried for an enemy made under a label before it keeps the last.
constexpr int kTriesClearOfTheHud = 8;
} // namespace

void Enemy::OnStart() {
    // The frame call does something only while the flag is set, so it is asked for only then: a wave of
    // enemies at rest costs the frame nothing.
    wantFrameCalls(inTouchWithObstacle);
    // The spawner has set the disc by now. Made under a label, the enemy would be the one a player
    // drives into without having seen it.
    auto* hud = hudFor(engine());
    if (!hud) return;
    for (int i = 0; i < kTriesClearOfTheHud; ++i) {
        engine::Vec3 at = gameObject().position();
        if (!hud->hides({at.x, at.y}, kDrawnRadius)) return;
        relocate();
    }
}

void Enemy::OnFrame() {
    if (!inTouchWithObstacle) return;
    // The flag stays set: only the end of the contact clears it, so a jump onto another enemy simply
    // jumps again next frame.
    relocate();
}

void Enemy::relocate() {
    engine::Vec2 p =
        EnemyCreaterInCircle::PointInDisc(engine().random(), circleAreaPosition, radius, randomAngle);
    gameObject().setPosition({p.x, p.y, 0.0f});
}

void Enemy::Smash() {
    // Both modes' counters rise whatever is being played; each mode resets its own when it starts.
    EnemyController::enemiesKilled += 1.0f;
    EnemyWaveController::enemiesKilled += 1;
    EnemyWaveController::highScore += 1;
    engine::Prefs& prefs = engine().prefs();
    SavedValues::addCoins(prefs, 3);

    engine::GameObject* effect = nullptr;
    try {
        engine::GameObject* tmpl = engine().assets().loadTemplate("particles/Explosion Particle");
        effect = engine().instantiate(*tmpl, gameObject().position(), 0.0f);
    } catch (const engine::DataError& e) {
        // A smash without its effect still counts; say so once rather than at every smash.
        static bool warned = false;
        if (!warned) engine::logWarning(std::string("enemy smashed without its explosion: ") + e.what());
        warned = true;
    }
    if (effect && PrefKeys::soundEnabled.get(prefs, 1) == 0)
        if (auto* source = effect->getComponent<engine::AudioSource>()) source->setVolume(0.0f);

    engine().destroy(&gameObject());
}

} // namespace game
