/*
 * Gives the shared kill count its storage, starting at zero, and registers the component and that
 * counter with the engine.
 */
#include "game/enemies/EnemyController.h"

#include "engine/core/Counters.h"

namespace game {

float EnemyController::enemiesKilled = 0.0f;

ENGINE_REGISTER_COMPONENT(EnemyController)
ENGINE_COUNTER(EnemyController, enemiesKilled)

void EnemyController::describe(engine::TypeBuilder<EnemyController>&) {}

} // namespace game
