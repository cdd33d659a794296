#include "engine/physics/Collider2D.h"

#include "engine/physics/Physics.h"
#include "engine/scene/Engine.h"

namespace engine {

Collider2D::~Collider2D() {
    ++destroyed_;
}

// Shapes are (re)built by Physics::sync at the next step; these hooks only tell it what changed.
void Collider2D::shapeChanged() {
    rebuildPending = true;
    // Only a listed collider (of a live scene, created) has a sync to tell.
    if (physicsSlot != static_cast<std::size_t>(-1)) engine().physics().colliderChanged(*this);
}
void Collider2D::OnTransformChanged() {
    if (physicsSlot != static_cast<std::size_t>(-1)) engine().physics().colliderChanged(*this);
}
void Collider2D::OnCreate() {
    engine().physics().addCollider(*this);
}
void Collider2D::OnActivate() {
    shapeChanged();
}
void Collider2D::OnDeactivate() {
    shapeChanged();
}
void Collider2D::OnDestroy() {
    engine().physics().removeCollider(*this);
}
void Collider2D::OnEnabledChanged() {
    shapeChanged();
}

} // namespace engine
