#pragma once

#include "engine/scene/Component.h"

namespace game {

/// What the buttons that leave a level scene (HomeButton, NextButton) share: before its first frame the
/// component binds itself to the click of the button on its own object, which then calls `clicked`.
/// Without a button there it says so and does nothing.
class NavigationButton : public engine::Component {
public:
    void OnStart() override;

protected:
    /// The button was clicked.
    virtual void clicked() = 0;
};

} // namespace game
