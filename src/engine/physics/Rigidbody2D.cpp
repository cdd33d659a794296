/*
 * Ties a rigid body component to the Physics world: its lifecycle callbacks list, enable and
 * remove it there, while its setters write through to the Box2D body once one exists. Before that,
 * velocities wait in the pending fields, which the getters then return. Setters that touch a body
 * also call bodyWoken, so later steps copy its pose back.
 */
#include "engine/physics/Rigidbody2D.h"

#include "engine/physics/Physics.h"
#include "engine/scene/Engine.h"

#include <box2d/box2d.h>

namespace engine {

ENGINE_REGISTER_COMPONENT(Rigidbody2D)

void Rigidbody2D::describe(TypeBuilder<Rigidbody2D>& t) {
    // "velocity" is bound to pendingVelocity, not to the live speed velocity() reads from the
    // body.
    t.field<&Rigidbody2D::bodyType>("bodyType")
        .field<&Rigidbody2D::freezeRotation>("freezeRotation")
        .field<&Rigidbody2D::linearDamping>("linearDamping")
        .field<&Rigidbody2D::angularDamping>("angularDamping")
        .field<&Rigidbody2D::pendingVelocity>("velocity");
}

Vec2 Rigidbody2D::velocity() const {
    if (!body) return pendingVelocity;
    const b2Vec2& v = body->GetLinearVelocity();
    return {v.x, v.y};
}

void Rigidbody2D::setVelocity(Vec2 v) {
    pendingVelocity = v;
    if (body) {
        body->SetLinearVelocity(b2Vec2(v.x, v.y));
        // Zero leaves a sleeping body asleep; (0, 0.5) wakes it.
        if (v.x != 0.0f || v.y != 0.0f) body->SetAwake(true);
        engine().physics().bodyWoken(*this);
    }
}

float Rigidbody2D::angularVelocity() const {
    // Box2D works in radians: 2 rad/s reads as about 114.6 degrees.
    return body ? body->GetAngularVelocity() * 57.29578f : pendingAngularVelocity;
}

void Rigidbody2D::setAngularVelocity(float degreesPerSecond) {
    pendingAngularVelocity = degreesPerSecond;
    if (body) {
        body->SetAngularVelocity(degreesPerSecond / 57.29578f);
        engine().physics().bodyWoken(*this);
    }
}

void Rigidbody2D::setFreezeRotation(bool freeze) {
    freezeRotation = freeze;
    if (body) {
        body->SetFixedRotation(freeze);
        // Ends a spin already under way; pendingAngularVelocity keeps its value.
        if (freeze) body->SetAngularVelocity(0.0f);
        engine().physics().bodyWoken(*this);
    }
}

void Rigidbody2D::OnCreate() {
    engine().physics().addBody(*this);
}
void Rigidbody2D::OnActivate() {
    // The object may become active while this component is disabled, so the body follows
    // enabled().
    engine().physics().setBodyEnabled(*this, enabled());
}
void Rigidbody2D::OnDeactivate() {
    engine().physics().setBodyEnabled(*this, false);
}
void Rigidbody2D::OnDestroy() {
    engine().physics().removeBody(*this);
}
void Rigidbody2D::OnTransformChanged() {
    // Only a listed body (of a live scene, created) has a sync to tell.
    if (physicsSlot != static_cast<std::size_t>(-1)) engine().physics().bodyMoved(*this);
}
void Rigidbody2D::OnEnabledChanged() {
    engine().physics().setBodyEnabled(*this, enabled() && gameObject().activeInHierarchy());
}

} // namespace engine
