#pragma once

#include "engine/core/Ref.h"
#include "engine/scene/Component.h"
#include "engine/ui/ScrollView.h"

namespace game {

/// One of the store's chevron buttons: Step, bound to its click, plays the click sound, as every menu
/// control's click does, and then steps `scroll` by `step` panels.
class ScrollArrow final : public engine::Component {
    ENGINE_COMPONENT(ScrollArrow)
public:
    /// The scroll view the arrow steps.
    engine::Ref<engine::ScrollView> scroll;
    /// Panels per click: -1 back, 1 on.
    int step = 1;

    /// Clicks, then steps the view.
    void Step();
};

} // namespace game
