#pragma once

#include "game/screens/NavigationButton.h"

namespace game {

/// On a button of a level scene: its click goes back to the main menu, leaving music and time as they
/// are. It binds itself to the button on its own object before its first frame.
class HomeButton final : public NavigationButton {
    ENGINE_COMPONENT(HomeButton)
public:
    /// Loads the main menu (build index 0).
    void LoadFirstScene();

protected:
    void clicked() override { LoadFirstScene(); }
};

} // namespace game
