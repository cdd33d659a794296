#pragma once

#include "engine/core/Ref.h"
#include "engine/core/Vec2.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Joystick.h"
#include "game/gameplay/Player.h"

namespace game {

/// Drives the vehicle: always forward at `speed`, turned by the control scheme chosen in the settings
/// (a finger on either half of the screen, or the on-screen joystick). A vehicle that also carries
/// pivot steering (`Player`) is turned by that alone: the joystick is hidden, and while a touch
/// holds it on the pivot the swing sets its velocity, so the two never drive it at once. Also ends the
/// run when the vehicle itself touches an enemy or a chaser.
class PlayerMovement final : public engine::Component {
    ENGINE_COMPONENT(PlayerMovement)
public:
    /// How long the phone or gamepad buzzes when the vehicle blows up, seconds.
    static constexpr float kCrashBuzzSeconds = 0.25f;

    /// Forward speed, world units per second.
    float speed = 0.0f;
    /// Turning rate, degrees per second; a third of it while the joystick points within 10 degrees of
    /// the motion.
    float rotationSpeed = 0.0f;
    /// The heading as last stored, degrees counter-clockwise from up.
    float playerRotationInDegrees = 0.0f;
    /// The same heading in radians.
    float playerRotationInRadians = 0.0f;
    /// The unsigned angle between the motion and the joystick, degrees 0..180.
    float angle = 0.0f;
    /// The on-screen joystick (on the object tagged "Joystick"), found before the first frame.
    engine::Ref<engine::Joystick> joystick;
    /// The ball (tagged "Circle"), found before the first frame.
    engine::Ref<engine::GameObject> circle;

    void OnStart() override;
    void OnPhysicsStep() override;
    /// The crash: an enemy ("Obstacle") or a chaser ("EnemyRed") touching the vehicle ends the run.
    void OnContactBegin(engine::Collider2D& other) override;

    /// One turn of the joystick scheme for the present `angle` and the directions stored by the last
    /// step: adjusts the turning rate at 10 degrees, then turns from the stored heading unless within
    /// 1 degree. Public so its thresholds can be checked exactly; measured angles seldom land on them.
    void Turn();

private:
    void ArrowsScheme();
    void JoystickScheme();
    /// The vehicle swings round a touch (Player): forward along the heading, never turned, while free.
    void PivotScheme();
    /// Stores the present heading and sets the velocity along it.
    void DriveAlongHeading();

    engine::Ref<engine::Rigidbody2D> rb;
    /// The vehicle's pivot steering, if it carries one.
    engine::Ref<Player> pivotSteering;
    engine::Vec2 playerDirection;
    engine::Vec2 joystickDirection;
    bool speedDecreased = false;
};

} // namespace game
