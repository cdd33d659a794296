#pragma once

#include "app/AutoplayArenaPilot.h"
#include "app/AutoplayChallengePilot.h"
#include "app/AutoplayCourse.h"
#include "app/AutoplayMenuPilot.h"
#include "app/AutoplayPanelPilot.h"
#include "engine/core/Random.h"
#include "engine/core/Vec2.h"
#include "engine/scene/EngineSystem.h"

#include <cstdint>

namespace engine {
class GameObject;
class Input;
} // namespace engine

namespace app {

/// Plays the game by itself, for attract mode, soak tests and benchmarks. In the main menu it taps the start
/// button and then the endless one, as a finger would (`AutoplayMenuPilot`). On the road it circles beside
/// the enemies so the ball, swung outwards on its rope, sweeps through them, and turns away from enemies,
/// chasers and the arena's edge it sees coming (`AutoplayCourse`): in the endless arena it also drives over
/// power-ups and keeps out of where the next wave appears (`AutoplayArenaPilot`); in a challenge level it
/// visits the enemy areas in the order of the shortest tour (`AutoplayChallengePilot`). When play goes on too
/// long with neither a smash nor a crash it stops playing safe, so a long soak keeps exercising the game.
/// When a run ends it takes the continue every other time (and restarts when no continue comes), else
/// restarts, and after a won level goes on to the next (`AutoplayPanelPilot`). Deterministic for a given
/// seed.
///
/// How the program drives it: as an engine system added before the display (the attract mode calls
/// `afterInput` and `sceneLoaded` itself instead), so each frame it plays after the input is read and
/// before the user interface routes it. What it does reaches the game through the input, as a player's
/// hands would: the stick through `Input::setStickOverride` (cleared where there is nothing to drive,
/// so the keys and the gamepad work as usual) and a finger on the menu through `Input::pressPointer`
/// and `releasePointer`. Only the end-of-run panels' buttons it clicks directly (`Button::Click`).
class Autoplay : public engine::EngineSystem {
public:
    /// `takesContinues` false: after a crash it always restarts and never asks for the rewarded video.
    explicit Autoplay(std::uint32_t seed, bool takesContinues = true);
    /// This frame's play: the stick, a tap in the menu or a button of the end-of-run panel.
    void afterInput(engine::Engine& engine) override;
    /// Forgets what it saw in the last scene.
    void sceneLoaded(engine::Engine& engine) override;

    /// Whether it can drive a vehicle made from this template: one turned by the stick, not one that
    /// swings round a held finger.
    static bool canDrive(const engine::GameObject& vehicle);
    /// Lifts a finger it holds on the screen and lets go of the stick, so the player's own hands take
    /// over from the next frame.
    void letGo(engine::Input& input);

    /// The stick value given this frame ((0, 0) while there is nothing to drive).
    engine::Vec2 stick() const { return stick_; }
    /// Crashes seen so far.
    int crashes() const { return panels_.crashes(); }
    /// Restart buttons pressed so far.
    int restarts() const { return panels_.restarts(); }
    /// Continue buttons pressed so far (each plays the rewarded ad when one is ready).
    int continues() const { return panels_.continues(); }
    /// Challenge levels won so far.
    int levelsWon() const { return panels_.levelsWon(); }
    /// Taps given in the main menu so far.
    int menuTaps() const { return menu_.taps(); }

private:
    /// A frame on the road: the stick for the goal the scene's pilot sets.
    engine::Vec2 drive(engine::Engine& engine);

    /// The one random stream of the run (the circles' search draws from it), whatever the scene.
    engine::Random random_;
    AutoplayCourse course_;
    AutoplayMenuPilot menu_;
    AutoplayArenaPilot arena_;
    AutoplayChallengePilot levels_;
    AutoplayPanelPilot panels_;
    engine::Vec2 stick_;
};

} // namespace app
