#include "engine/scene/Component.h"

#include "engine/scene/Engine.h"

namespace engine {

void Component::setEnabled(bool on) {
    if (on == enabled_) return;
    // A canvas turned on or off takes its subtree out of the drawn world or puts it back.
    if ((hooks_ & kHookUiRoot) && owner_ && owner_->engine())
        owner_->engine()->poseJournal().noteSubtree(*owner_);
    enabled_ = on;
    if (created_) OnEnabledChanged();
}

} // namespace engine
