#pragma once

#include "app/Autoplay.h"
#include "engine/scene/EngineSystem.h"

#include <cstdint>
#include <memory>
#include <string>

namespace engine {
class Prefs;
}

namespace app {

/// The main menu left alone for a while plays the player's best endless run again (its recording,
/// kept beside the best score) or, while there is none, an endless run by itself, behind a "Tap to
/// play" banner; any touch, click, key or gamepad input brings the menu back at once, and that input does
/// nothing else. The run plays on a copy of the preferences held in memory, so the player's coins,
/// best score, purchases and settings are what they were, and the file is never written meanwhile.
/// In the copy the music is off, so the menu's own music plays on under the run, and the vehicle is
/// one the autoplay can drive. No ad is shown while it lasts, nor in the menu's last seconds before it
/// (one would still be showing when the run falls due): nobody is there to watch one.
///
/// It belongs to the program rather than to the game: it swaps the engine's preferences, holds the
/// ad service and drives the autoplay, none of which a game component may touch. The menu is the
/// scene with build index 0; all it knows of the game besides are the three preference keys it sets in
/// the copy and the vehicles' names.
class AttractMode : public engine::EngineSystem {
public:
    /// `idleSeconds`: how long the menu waits untouched (its own frames' real seconds).
    AttractMode(float idleSeconds, std::uint32_t seed);
    ~AttractMode() override;

    void afterInput(engine::Engine& engine) override;
    void sceneLoaded(engine::Engine& engine) override;

    /// Whether the game is playing by itself (from the moment it starts until the menu is back).
    bool playing() const { return player_ != nullptr || leaving_ || replaying_; }
    /// Whether what plays is the best run's recording.
    bool replaying() const { return replaying_; }
    /// Runs started so far.
    int runs() const { return runs_; }

private:
    void start(engine::Engine& engine);
    void stop(engine::Engine& engine);
    /// The copy the run plays on: the player's values, and what the autoplay needs.
    std::unique_ptr<engine::Prefs> playCopy(engine::Engine& engine) const;
    void showBanner(engine::Engine& engine);
    /// Holds the ads back in the menu's last seconds before the run (or lets them go).
    void holdAdsForTheRun(engine::Engine& engine, bool hold);

    float idleSeconds_;
    std::uint32_t seed_;
    /// Seconds the menu has still to be left alone, summed in double precision as the scheduler sums.
    double idleLeft_;
    /// The player's store, set aside (still open) while the run plays on the copy.
    std::unique_ptr<engine::Prefs> saved_;
    std::unique_ptr<Autoplay> player_;
    /// Input came; the menu is on its way back and the copy stays until it is loaded.
    bool leaving_ = false;
    /// The best run is being replayed (the program's replays bring the menu back after it).
    bool replaying_ = false;
    bool bannerShown_ = false;
    /// The ads are held because the run is about to start.
    bool adsHeldForTheRun_ = false;
    /// Its template could not be loaded (said once).
    bool bannerMissing_ = false;
    int runs_ = 0;
};

} // namespace app
