#pragma once

#include "engine/core/Color.h"
#include "engine/scene/Component.h"

namespace game {

/// Picked up by the vehicle: freezes the current wave's chasers (speed 0) and tints them blue for
/// the rest of the wave. While it lies in the arena "SnowPowerupExists" is 1.
class SnowPowerup final : public engine::Component {
    ENGINE_COMPONENT(SnowPowerup)
public:
    void OnStart() override;
    void OnContactBegin(engine::Collider2D& other) override;

private:
    /// Tint of frozen chasers in the "Light" theme.
    engine::Color darkBlueColor{0.0221f, 0.5158f, 0.6698f, 1.0f};
    /// Tint of frozen chasers in any other theme.
    engine::Color lightBlueColor{0.0378f, 0.829f, 0.9811f, 1.0f};
};

} // namespace game
