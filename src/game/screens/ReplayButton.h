#pragma once

#include "engine/scene/Component.h"

#include <string>

namespace game {

/// On a button: watching and sharing runs. It binds itself to the button on its own object before its
/// first frame. `kind` says which:
/// - "watchAgain" (the crash, time-up and level-won panels): the run in this scene plays again from its
///   start, with a bar to skip ahead and 1x / 2x / 4x, and comes back to the panel;
/// - "share" (the same panels): the run's link goes to the share sheet or the clipboard where the
///   program can share links (the browser: the label reads "Share"), else it is saved as a
///   .towsmash-replay file ("Save replay"); the player is told how it went over the game;
/// - "watchBest" (the main menu): the best endless run kept beside "highestScore" plays, then the menu
///   comes back; the button is hidden while no run is kept.
/// Without the program's replays (a test's bare engine) the buttons do nothing.
class ReplayButton final : public engine::Component {
    ENGINE_COMPONENT(ReplayButton)
public:
    std::string kind = "watchAgain";

    void WatchAgain();
    void Share();
    void WatchBest();

    void OnStart() override;
    void OnFrame() override;
};

} // namespace game
