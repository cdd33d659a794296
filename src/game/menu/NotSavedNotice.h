#pragma once

#include "engine/scene/Component.h"

namespace game {

/// On a text of the main menu that says progress is not saved: it shows only while this copy of the
/// game saves nothing because another copy holds the preferences (a second window or browser tab),
/// so a player who buys or plays here knows before that none of it will stay.
class NotSavedNotice final : public engine::Component {
    ENGINE_COMPONENT(NotSavedNotice)
public:
    void OnCreate() override;
};

} // namespace game
