#pragma once

#include "engine/core/Ref.h"
#include "engine/core/Vec2.h"
#include "engine/physics/HingeJoint2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

namespace game {

/// One-finger steering: a touch drops the pivot (the scene object tagged "Pivot") under the finger and
/// hinges the vehicle to the pivot's hook, so the vehicle swings round the touch point while the finger
/// stays down; lifting the finger removes the hinge and the vehicle flies on in the heading it reached.
/// While hinged the velocity is re-aimed along the heading every frame; while free it is left alone.
class Player final : public engine::Component {
    ENGINE_COMPONENT(Player)
public:
    /// Forward speed while hinged, world units per second.
    float speed = 6.0f;
    /// The heading at the last reading, degrees counter-clockwise from up, 0 to 360.
    float playerRotationInDegrees = 0.0f;
    /// The same heading in radians.
    float playerRotationInRadians = 0.0f;
    /// How far ahead of the vehicle's origin, along its forward axis, the hinge point lies (world units
    /// in the vehicle's frame).
    float anchorY = 0.3f;
    /// Margin added to or taken from the lower angle limit, degrees.
    float uncertainty = 1.0f;
    /// False from a touch-down to the next touch-up: the vehicle is hinged.
    bool reachedFullSpeed = true;

    void OnStart() override;
    void OnFrame() override;

    /// Ends the swing as lifting the finger does, with the finger still down: the vehicle flies on in
    /// the heading it reached. For a swing that cannot go on (the arena's edge holds the vehicle back);
    /// nothing happens while no swing is on. Once per touch the held spot stays marked afterwards and
    /// the swing round it may be taken up again (SwingAgain) until the finger lifts.
    void EndSwing();
    /// Whether a swing that EndSwing ended may be taken up again: the finger still holds its spot.
    bool swingPending() const { return swingPending_; }
    /// Hinges the vehicle to the held spot again, where it is in the arena; nothing unless pending.
    void SwingAgain();
    /// The spot the pivot marks, world units.
    engine::Vec2 spot() const;

    /// The hinge's angle limits, degrees, for the vehicle heading `heading` (degrees, 0 to 360) with
    /// the hinge point at `fromPivot` in the pivot's frame. Several headings and touch points give a
    /// lower limit above the upper one; the joint takes the pair as it is.
    static engine::JointAngleLimits2D AngleLimits(float heading, float uncertainty, engine::Vec2 fromPivot);

private:
    void Drive();
    void TouchDown();
    /// Hinges the vehicle to the pivot where it stands.
    void Hinge();
    void TouchUp();
    void ReadHeading();
    void ShowMarker(bool shown);

    engine::Ref<engine::GameObject> pivot;
    engine::Ref<engine::GameObject> pivotHook;
    engine::Ref<engine::HingeJoint2D> hingeJoint2D;
    engine::JointAngleLimits2D jointLimit2D;
    engine::Vec2 anchorPosition;
    engine::Vec2 vectorFromPivotToPlayer;
    engine::Ref<engine::Rigidbody2D> playerRigidBody2D;
    engine::Ref<engine::Rigidbody2D> pivotHookRigidBody2D;
    /// The edge ended the swing with the finger still down, and the swing round the same spot may be
    /// taken up again; whether this touch still has that one retry.
    bool swingPending_ = false;
    bool retryLeft_ = false;
};

} // namespace game
