/*
 * Each frame maps the offset through the transform of the ball found at start; with no ball the
 * object stays where it is.
 */
#include "game/gameplay/FollowCircle.h"

#include "engine/scene/Engine.h"

namespace game {

ENGINE_REGISTER_COMPONENT(FollowCircle)

void FollowCircle::describe(engine::TypeBuilder<FollowCircle>& t) {
    t.field<&FollowCircle::circle>("circle").runtime().field<&FollowCircle::position>("position");
}

void FollowCircle::OnStart() {
    circle = engine().findWithTag("Circle");
}

void FollowCircle::OnFrame() {
    if (circle) gameObject().setPosition(circle->transformPoint(position));
}

} // namespace game
