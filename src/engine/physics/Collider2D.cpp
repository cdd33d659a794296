#include "engine/physics/Collider2D.h"

#include "engine/physics/Physics.h"
#include "engine/scene/Engine.h"

namespace engine {

// Shapes are (re)built by Physics::sync at the next step; these hooks only tell it what changed.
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
