/*
 * Ties a hinge's scene data and life cycle to the physics world, which makes the Box2D joint.
 * Creation lists the hinge there and destruction unlists it; the hooks between only set a flag
 * that the next step's sync reads.
 */
#include "engine/physics/HingeJoint2D.h"

#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"

#include <box2d/box2d.h>

namespace engine {

ENGINE_REGISTER_COMPONENT(HingeJoint2D)

namespace {

/// A hinge joins its own object's body to another; Box2D stops the program on a joint of one body.
std::string joinsItself(const Ref<Rigidbody2D>& body, const GameObject& owner) {
    if (!body || &body->gameObject() != &owner) return {};
    return "names the hinge's own body (a hinge joins its object's Rigidbody2D to another object's)";
}

} // namespace

void HingeJoint2D::describe(TypeBuilder<HingeJoint2D>& t) {
    t.field<&HingeJoint2D::anchor>("anchor")
        .field<&HingeJoint2D::connectedAnchor>("connectedAnchor")
        .field<&HingeJoint2D::connectedBody>("connectedBody")
        .rule<&joinsItself>()
        .field<&HingeJoint2D::autoConfigureConnectedAnchor>("autoConfigureConnectedAnchor")
        .field<&HingeJoint2D::useLimits>("useLimits")
        .field<&HingeJoint2D::limits>("limits");
}

float HingeJoint2D::jointAngle() const {
    // The physics makes only revolute joints for hinges, so the cast holds.
    return joint ? static_cast<b2RevoluteJoint*>(joint)->GetJointAngle() * 57.29578f : 0.0f;
}

void HingeJoint2D::OnCreate() {
    engine().physics().addJoint(*this);
}
void HingeJoint2D::OnActivate() {
    dirty = true;
}
void HingeJoint2D::OnDeactivate() {
    // The joint goes at the next sync; if the hinge is reactivated before that, the flag still
    // forces a rebuild.
    dirty = true;
}
void HingeJoint2D::OnDestroy() {
    engine().physics().removeJoint(*this);
}
void HingeJoint2D::OnEnabledChanged() {
    dirty = true;
}

} // namespace engine
