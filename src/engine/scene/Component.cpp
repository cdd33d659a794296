#include "engine/scene/Component.h"

#include "engine/scene/Engine.h"

namespace engine {

void Component::setEnabled(bool on) {
    if (on == enabled_) return;
    // A canvas turned on or off takes its subtree out of the drawn world or puts it back.
    if ((hooks_ & kHookUiRoot) && owner_ && owner_->engine())
        owner_->engine()->poseJournal().noteSubtree(*owner_);
    enabled_ = on;
    if (on && owner_ && owner_->engine()) owner_->engine()->startConditionsChanged();
    if (created_) OnEnabledChanged();
}

void Component::wantFrameCalls(bool wanted) {
    const unsigned next = wanted ? hooks_ | kHookFrame : hooks_ & ~kHookFrame;
    if (next == hooks_ || !(type().hooks & kHookFrame)) return;
    if (owner_) owner_->hooksChanged(*this, hooks_, next);
    hooks_ = next;
}

} // namespace engine
