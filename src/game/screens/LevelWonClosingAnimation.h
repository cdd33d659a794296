#pragma once

#include "game/screens/EndOfRunPanel.h"

namespace game {

/// The level-won panel of a challenge level: theme colours at its first showing (its first two labels
/// in the dark theme, only the first in the light one), and the way back to the main menu.
class LevelWonClosingAnimation final : public EndOfRunPanel {
    ENGINE_COMPONENT(LevelWonClosingAnimation)
public:
    /// Loads the main menu (build index 0).
    void EndGame();

    void OnStart() override;
};

} // namespace game
