#include "SweepDriver.h"

#include "platform/Engine.h"

#include <cmath>

SweepDriver::SweepDriver(engine::Vec2 centre, float radius, float speed)
    : centre_(centre), radius_(radius), speed_(speed) {}

void SweepDriver::afterInput(engine::Engine& engine) {
    engine::GameObject* vehicle = engine.findWithTag("Player");
    if (!vehicle) return;
    float a = engine.time().time() * speed_ / (radius_ > 0.1f ? radius_ : 0.1f);
    engine::Vec2 target = centre_ + engine::Vec2{std::cos(a), std::sin(a)} * radius_;
    engine::Vec2 d = (target - vehicle->position().xy()).normalized();
    // A stick with x exactly 0 falls into the wrong case of the driving's turn rule.
    if (d.x == 0.0f) d.x = 1e-3f;
    engine.input().setStickOverride(d);
}
