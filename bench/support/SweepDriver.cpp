/*
 * Turns engine time into a point on a circle and pushes the stick towards it from the vehicle's
 * position.
 */
#include "support/SweepDriver.h"

#include "engine/scene/Engine.h"

#include <cmath>

SweepDriver::SweepDriver(engine::Vec2 centre, float radius, float speed)
    : centre_(centre), radius_(radius), speed_(speed) {}

void SweepDriver::afterInput(engine::Engine& engine) {
    if (!vehicle_) vehicle_ = engine.findWithTag("Player");
    engine::GameObject* vehicle = vehicle_.get();
    if (!vehicle) return;
    // Speed over radius is the angular rate: 2.5 at radius 5 gives 0.5 rad/s. The 0.1 floor
    // prevents division by zero.
    float a = engine.time().time() * speed_ / (radius_ > 0.1f ? radius_ : 0.1f);
    engine::Vec2 target = centre_ + engine::Vec2{std::cos(a), std::sin(a)} * radius_;
    engine::Vec2 d = (target - vehicle->position().xy()).normalized();
    engine.input().setStickOverride(d);
}
