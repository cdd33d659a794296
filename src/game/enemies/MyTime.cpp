#include "game/enemies/MyTime.h"

#include "engine/core/Counters.h"

namespace game {

float MyTime::timeLeft = 0.0f;

ENGINE_REGISTER_COMPONENT(MyTime)
ENGINE_COUNTER(MyTime, timeLeft)

void MyTime::describe(engine::TypeBuilder<MyTime>&) {}

} // namespace game
