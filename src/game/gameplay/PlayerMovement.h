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
/// pivot steering (`Player`) is turned by its swings, and between them by the keys and a gamepad as
/// the joystick scheme turns: the joystick is hidden, and while a touch holds it on the pivot the swing
/// sets its velocity, so the two never drive it at once. Such a vehicle glances off the arena's edge:
/// a swing that the edge holds back ends, and a flight into the edge turns along it, so the vehicle
/// never sticks there. Also ends the run when the vehicle itself touches an enemy or a chaser.
class PlayerMovement final : public engine::Component {
    ENGINE_COMPONENT(PlayerMovement)
public:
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
    /// The vehicle swings round a touch (Player): forward along the heading while free, turned only by
    /// the keys or a gamepad, and by the edge it runs into.
    void PivotScheme();
    /// Free flight after a step that moved the vehicle by `moved` instead of `driven_` over the step:
    /// where the edge held it back, the heading turns along the edge.
    void GlanceOff(engine::Vec2 moved);
    /// Stores the present heading and sets the velocity along it.
    void DriveAlongHeading();

    engine::Ref<engine::Rigidbody2D> rb;
    /// The vehicle's pivot steering, if it carries one.
    engine::Ref<Player> pivotSteering;
    engine::Vec2 playerDirection;
    engine::Vec2 joystickDirection;
    bool speedDecreased = false;
    /// What the last physics step of a pivot vehicle was, where the vehicle stood before it, and the
    /// velocity it was given (free flight): the next step sees from them what the edge held back.
    enum class PivotStep { None, Free, Hinged };
    PivotStep lastPivotStep_ = PivotStep::None;
    engine::Vec2 stepStart_;
    engine::Vec2 driven_;
};

} // namespace game
