#include "game/menu/SavingNotice.h"

#include "engine/prefs/Prefs.h"
#include "engine/scene/Engine.h"

namespace game {

ENGINE_REGISTER_COMPONENT(SavingNotice)

void SavingNotice::describe(engine::TypeBuilder<SavingNotice>&) {}

void SavingNotice::OnCreate() {
    // The attract mode's copy of the preferences answers as the store it stands in for.
    if (engine().prefs().savesChanges()) gameObject().setActive(false);
}

} // namespace game
