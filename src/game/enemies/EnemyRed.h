#pragma once

#include "engine/core/Ref.h"
#include "engine/core/Vec2.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

namespace game {

/// The red chaser of the endless mode: it always moves forward along its heading and turns towards
/// the vehicle at a limited rate, a third of it once it points almost at the vehicle. The vehicle
/// crashes on touching it (tag "EnemyRed"); the ball does not smash it.
class EnemyRed final : public engine::Component {
    ENGINE_COMPONENT(EnemyRed)
public:
    /// The vehicle (tag "Player"), found before the first frame.
    engine::Ref<engine::GameObject> player;
    /// Forward speed (world units per second); 0 once frozen by the snow power-up.
    float speed = 0.0f;
    /// Turn rate (degrees per second); held at a third while nearly on target.
    float rotationSpeed = 0.0f;

    void OnStart() override;
    void OnPhysicsStep() override;

private:
    /// Turns the chaser (not the vehicle) towards the vehicle by one step.
    void RotatePlayer();

    engine::Ref<engine::Rigidbody2D> rb;
    /// Heading as read at the end of the last step (degrees); 0 before the first.
    float enemyRotationInDegrees = 0.0f;
    float enemyRotationInRadians = 0.0f;
    /// The body's velocity at the start of the step (world units per second).
    engine::Vec2 enemyDirection;
    /// Vehicle minus chaser position (world units).
    engine::Vec2 fromEnemyToPlayerDirection;
    /// Unsigned angle between the two vectors above (degrees, 0 to 180).
    float angle = 0.0f;
    /// True while the turn rate is divided by 3.
    bool speedDecreased = false;

    // No geometry yields an angle of exactly 1 or 10 degrees, so the boundary tests set it directly.
    friend struct EnemyRedTestAccess;
};

} // namespace game
