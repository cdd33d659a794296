#pragma once

#include "game/screens/NavigationButton.h"

namespace game {

/// On a button of a level scene: its click goes on to the challenge level stored under "level" with a
/// music switch to the level music. It binds itself to the button on its own object before its first
/// frame.
class NextButton final : public NavigationButton {
    ENGINE_COMPONENT(NextButton)
public:
    /// Loads the level to play next; "GameMusic" fades out over 0.5 s and "GameMusic2" in over 1.5 s.
    void LoadNextLevel();

protected:
    void clicked() override { LoadNextLevel(); }
};

} // namespace game
