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
/// sets its velocity, so the two never drive it at once. Such a vehicle never sticks: a swing that
/// stays held back (by the arena's edge, or round a spot straight ahead) ends, a flight into the edge
/// turns along it, and a spot inside that the finger still holds is swung round once it is abreast. Also ends
/// the run when the vehicle itself touches an enemy or a chaser.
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

    /// How long the vehicle's last frame stays drawn under the crash's flash (a copy of its sprite where
    /// it was hit), and the camera holds still, so the player sees what hit it (seconds).
    static constexpr float kWreckSeconds = 0.6f;

    /// One turn of the joystick scheme for the present `angle` and the directions stored by the last
    /// step: adjusts the turning rate at 10 degrees, then turns from the stored heading unless within
    /// 1 degree. Public so its thresholds can be checked exactly; measured angles seldom land on them.
    void Turn();
    /// The rate the vehicle turns at once off its course, degrees per second: `rotationSpeed` is held
    /// at a third of it while the joystick points within 10 degrees of the motion.
    float fullTurnRate() const { return speedDecreased ? rotationSpeed * 3.0f : rotationSpeed; }

private:
    /// Leaves the vehicle's last frame where it was hit, for kWreckSeconds.
    void LeaveWreck();
    void ArrowsScheme();
    void JoystickScheme();
    /// The vehicle swings round a touch (Player): forward along the heading while free, turned only by
    /// the keys or a gamepad, and by the edge it runs into.
    void PivotScheme();
    /// Free flight after a step that moved the vehicle by `moved` instead of `driven_` over the step:
    /// where the edge held it back, the heading turns along the edge. Whether it did.
    bool GlanceOff(engine::Vec2 moved);
    /// Whether the spot the finger still holds after the edge ended a swing lies on the arena's side of
    /// the edge met last, abreast of the vehicle or behind it, with room for a swing round it.
    bool SpotWithinReach() const;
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
    /// Hinged steps in a row that hardly moved the vehicle.
    int stalledSteps_ = 0;
    /// The outward normal of the edge where it last held the vehicle back, and physics steps since.
    engine::Vec2 edgeNormal_;
    int stepsSinceEdge_ = 1 << 20;
};

} // namespace game
