/*
 * Schedules the object's delayed destruction once, on creation, so no per-frame timer is needed.
 */
#include "game/enemies/Explosion.h"

#include "engine/scene/Engine.h"

namespace game {

ENGINE_REGISTER_COMPONENT(Explosion)

void Explosion::describe(engine::TypeBuilder<Explosion>&) {}

void Explosion::OnCreate() {
    engine().destroy(&gameObject(), 2.0f);
}

} // namespace game
