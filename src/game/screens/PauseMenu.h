#pragma once

#include "engine/core/Ref.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

namespace game {

/// Stops and resumes play in a level: the pause control opens the pause panel and holds game time at
/// a time scale of 0; the panel's buttons resume or leave for the main menu. Escape toggles the pause
/// on desktop.
class PauseMenu final : public engine::Component {
    ENGINE_COMPONENT(PauseMenu)
public:
    /// The pause panel, authored inactive.
    engine::Ref<engine::GameObject> pauseMenuUI;

    /// Click sound, level music paused, the panel shown, time stopped.
    void PauseGame();
    /// Click sound, level music faded in over 0.5 s, the panel hidden, and time running again: after the
    /// "Get ready" countdown (GetReady) where the scene has one, else at once.
    void ResumeGame();
    /// Click sound, the main menu loaded, time running, menu music faded in over 1 s.
    void MainMenu();

    /// Whether a run is being played: game time runs, and neither the pause panel nor any other panel
    /// (an end-of-run panel) is up.
    bool RunInPlay() const;
    /// The game went out of the player's sight (the phone's home screen, another tab, a call): a run
    /// in play pauses as the pause control pauses it, so the pause panel waits for the player's
    /// return. Anything else is left as it is.
    void PauseWhenAway();

    /// Escape or a gamepad's Start: pause, or resume when paused. Frame calls still run at time scale 0.
    /// A panel that shows (FocusScope) takes Escape first: the pause panel resumes through its own
    /// button, and the end-of-run panels keep the pause from opening over them.
    void OnFrame() override;
};

} // namespace game
