/*
 * Flips a component's enabled flag, calling OnEnabledChanged only for a real change after
 * creation.
 */
#include "engine/scene/Component.h"

namespace engine {

void Component::setEnabled(bool on) {
    if (on == enabled_) return;
    enabled_ = on;
    if (created_) OnEnabledChanged();
}

} // namespace engine
