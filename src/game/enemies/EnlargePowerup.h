#pragma once

#include "engine/core/Ref.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

namespace game {

/// Picked up by the vehicle: the ball grows smoothly by a factor F = 1 + increaseRate − circleSize/400,
/// and stayTime seconds after the pick-up it is divided by F again in one step. While it exists
/// (collected or not) "EnlargePowerupExists" is 1, which keeps a second one away.
class EnlargePowerup final : public engine::Component {
    ENGINE_COMPONENT(EnlargePowerup)
public:
    /// Relative enlargement, before the ball-size correction.
    float increaseRate = 0.0f;
    /// How long after the pick-up the enlargement ends (seconds of game time).
    float stayTime = 0.0f;
    /// How fast the ball grows (scale units per second).
    float increaseSpeed = 0.0f;

    void OnStart() override;
    void OnFrame() override;
    void OnContactBegin(engine::Collider2D& other) override;

private:
    /// F for the stored ball size, read afresh at every use.
    float Factor() const;
    void PlaySound(const char* name, float pitch);

    /// The ball, found by the tag "Circle" at the pick-up.
    engine::Ref<engine::GameObject> circle;
    /// Game time of the pick-up (seconds); 0 until then.
    float startTime = 0.0f;
    /// The ball's target x scale; 0 until the pick-up.
    float targetSize = 0.0f;
    /// The ball's x scale at the pick-up, then as last seen while growing; 0 until the pick-up.
    float originalSize = 0.0f;
};

} // namespace game
