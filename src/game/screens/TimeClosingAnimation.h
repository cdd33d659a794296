#pragma once

#include "game/screens/EndOfRunPanel.h"

namespace game {

/// The time-up panel of a challenge level (tagged "TimeClosingAnim"): theme colours at its first
/// showing, and the way back to the main menu.
class TimeClosingAnimation final : public EndOfRunPanel {
    ENGINE_COMPONENT(TimeClosingAnimation)
public:
    /// Loads the main menu (build index 0).
    void EndGame();

    void OnStart() override;
};

} // namespace game
