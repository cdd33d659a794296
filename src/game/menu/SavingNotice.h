#pragma once

#include "engine/scene/Component.h"

namespace game {

/// A small notice in the main menu, there for as long as the menu is open, while this copy of the game
/// saves nothing: another copy holds the preferences, or their file cannot be used. Purchases and
/// progress look as usual then and are gone at the next launch; the warning in the error stream is not
/// where a player looks. Hides its object when the preferences are saved as usual.
class SavingNotice final : public engine::Component {
    ENGINE_COMPONENT(SavingNotice)
public:
    /// Before the menu's first frame is drawn.
    void OnCreate() override;
};

} // namespace game
