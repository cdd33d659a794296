#pragma once

#include "engine/core/Ref.h"
#include "engine/core/Vec2.h"
#include "engine/scene/Component.h"

#include <cstddef>

class b2Joint;

namespace engine {

class Rigidbody2D;

/// Angle limits of a hinge, in degrees: the two ends of the range the joint angle may take, in either
/// order.
struct JointAngleLimits2D {
    static constexpr const char* recordName = "JointAngleLimits2D";
    float min = 0.0f;
    float max = 0.0f;
    template <class B> static void describe(B& t) {
        t.template field<&JointAngleLimits2D::min>("min").template field<&JointAngleLimits2D::max>("max");
    }
};

/// A hinge between this object's Rigidbody2D and `connectedBody`. It is made at the next physics step
/// after it is added or enabled and removed when the component is destroyed or disabled.
///
/// The joint angle is the connected body's rotation less this body's (degrees, counter-clockwise),
/// followed continuously while the joint holds; it is not measured from the pose the bodies had when
/// the joint was made. Rotations repeat every full turn, so the joint counts the angle from the turn
/// that puts it nearest the middle of the limits: limits of 179 and 181 hold a body turned 180 degrees
/// from the other whether that turn reads as 180 or as -180. `min` above `max` names the same range as
/// the other way round.
class HingeJoint2D final : public Component {
    ENGINE_COMPONENT(HingeJoint2D)
public:
    /// The hinge point in this object's frame.
    Vec2 anchor;
    /// The hinge point in the connected body's frame (used when autoConfigureConnectedAnchor is off).
    Vec2 connectedAnchor;
    /// Another object's body; scene data naming the hinge's own object is refused.
    Ref<Rigidbody2D> connectedBody;
    bool autoConfigureConnectedAnchor = true;
    bool useLimits = false;
    JointAngleLimits2D limits;

    /// The joint's current angle in degrees, as the limits see it (0 before the joint exists).
    float jointAngle() const;

    void OnCreate() override;
    void OnActivate() override;
    void OnDeactivate() override;
    void OnDestroy() override;
    void OnEnabledChanged() override;

    // Physics bookkeeping.
    b2Joint* joint = nullptr;
    bool dirty = true;
    /// Where Physics lists this hinge.
    std::size_t physicsSlot = static_cast<std::size_t>(-1);
    /// Said once: connectedBody is the hinge's own body.
    bool warnedJoinsItself = false;
};

} // namespace engine
