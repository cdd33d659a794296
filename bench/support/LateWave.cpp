#include "support/LateWave.h"

#include "engine/scene/ComponentType.h"
#include "engine/scene/Engine.h"
#include "game/modes/EnemyWaveController.h"

using game::EnemyWaveController;

namespace {
/// The game's waves grow by 1.45 (whole enemies) until one of this many has been played.
constexpr int kLargestGrowingWave = 500;
} // namespace

int LateWave::lateWaveSize(int firstWave) {
    int size = firstWave;
    while (size < kLargestGrowingWave)
        size = static_cast<int>(static_cast<float>(size) * 1.45f);
    return size;
}

void LateWave::sceneLoaded(engine::Engine&) {
    // The scene's objects are bound after this call: the controller is set up before its start.
    loaded_ = true;
}

void LateWave::afterInput(engine::Engine& engine) {
    if (!loaded_) return;
    loaded_ = false;
    auto* waves = engine.findComponent<EnemyWaveController>();
    if (!waves || waves->lastNumberOfEnemies < 1) return;
    // The wave the game reaches last before its waves stop growing, and the arena's target scale then.
    wave_ = 1;
    for (int size = waves->lastNumberOfEnemies; size < kLargestGrowingWave; ++wave_)
        size = static_cast<int>(static_cast<float>(size) * 1.45f);
    scale_ = 1.0f + static_cast<float>(wave_ - 1) * waves->increaseRate;
    startRadius_ = waves->startRadius;
    // The start lays out the first wave from these: that wave's size, on that wave's disc.
    waves->lastNumberOfEnemies = lateWaveSize(waves->lastNumberOfEnemies);
    waves->startRadius = startRadius_ * scale_;
    if (engine::GameObject* arena = waves->circleBackground.get())
        arena->setLocalScale({scale_, scale_, 1.0f});
    started_ = true;
}

void LateWave::afterFrame(engine::Engine& engine) {
    if (!started_) return;
    started_ = false;
    auto* waves = engine.findComponent<EnemyWaveController>();
    if (!waves) return;
    // The start made wave 1 of it; from here the game grows the next waves as from this wave on.
    waves->waveNumber = wave_;
    waves->startRadius = startRadius_;
    if (const engine::Field* target = waves->type().findField("newCircleBackgrounSize"))
        *static_cast<float*>(target->address(waves)) = scale_;
}
