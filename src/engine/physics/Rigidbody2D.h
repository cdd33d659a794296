#pragma once

#include "engine/core/Vec2.h"
#include "engine/scene/Component.h"

#include <cstddef>
#include <string>

class b2Body;

namespace engine {

/// A 2D rigid body. The world has no gravity; physics moves the object and the object's transform,
/// when code sets it, moves the body at the next step. Bodies that only need trigger contacts are
/// "dynamic" with sensor colliders, since Box2D only reports contacts involving a dynamic body.
class Rigidbody2D final : public Component {
    ENGINE_COMPONENT(Rigidbody2D)
public:
    /// "dynamic", "kinematic" or "static".
    std::string bodyType = "dynamic";
    /// No rotation from physics (code can still set the rotation).
    bool freezeRotation = false;
    /// Velocity damping per second.
    float linearDamping = 0.0f;
    float angularDamping = 0.05f;

    /// World units per second.
    Vec2 velocity() const;
    void setVelocity(Vec2 v);
    /// Degrees per second, counter-clockwise.
    float angularVelocity() const;
    void setAngularVelocity(float degreesPerSecond);
    void setFreezeRotation(bool freeze);

    void OnCreate() override;
    void OnActivate() override;
    void OnDeactivate() override;
    void OnDestroy() override;
    void OnEnabledChanged() override;
    void OnTransformChanged() override;

    // Physics bookkeeping.
    b2Body* body = nullptr;
    unsigned syncedVersion = ~0u;
    Vec2 pendingVelocity;
    float pendingAngularVelocity = 0.0f;
    /// Where Physics lists this body.
    std::size_t physicsSlot = static_cast<std::size_t>(-1);
};

} // namespace engine
