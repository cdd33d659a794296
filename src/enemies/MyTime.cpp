/*
 * Defines the one timeLeft that all MyTime components share.
 */
#include "enemies/MyTime.h"

#include "platform/Counters.h"

float MyTime::timeLeft = 0.0f;

ENGINE_REGISTER_COMPONENT(MyTime)
ENGINE_COUNTER(MyTime, timeLeft)

void MyTime::describe(engine::TypeBuilder<MyTime>&) {}
