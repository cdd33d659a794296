/*
 * Sets its object's active state once, on creation, to the opposite of what savesChanges() answers
 * at that moment.
 */
#include "game/menu/NotSavedNotice.h"

#include "engine/prefs/Prefs.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"

namespace game {

ENGINE_REGISTER_COMPONENT(NotSavedNotice)

void NotSavedNotice::describe(engine::TypeBuilder<NotSavedNotice>&) {}

void NotSavedNotice::OnCreate() {
    gameObject().setActive(!engine().prefs().savesChanges());
}

} // namespace game
