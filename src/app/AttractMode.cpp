#include "app/AttractMode.h"

#include "engine/ads/AdService.h"
#include "engine/core/DataError.h"
#include "engine/core/Log.h"
#include "engine/prefs/Prefs.h"
#include "engine/replay/ReplayService.h"
#include "engine/scene/Assets.h"
#include "engine/scene/Engine.h"
#include "game/state/Catalogue.h"
#include "game/state/PrefKeys.h"
#include "game/state/Settings.h"

#include <string>

namespace app {

namespace {
/// The scene the attract mode waits in and returns to.
constexpr int kMenu = 0;
/// The banner over the run: a template with a canvas of its own, drawn above the scene's.
constexpr const char* kBanner = "ui/AttractBanner";
} // namespace

AttractMode::AttractMode(float idleSeconds, std::uint32_t seed)
    : idleSeconds_(idleSeconds), seed_(seed), idleLeft_(idleSeconds) {}

AttractMode::~AttractMode() = default;

void AttractMode::sceneLoaded(engine::Engine& engine) {
    idleLeft_ = idleSeconds_;
    bannerShown_ = false;
    // The replay is over when it has brought the menu back.
    if (replaying_ && engine.sceneBuildIndex() == kMenu) replaying_ = false;
    if (leaving_) {
        // Something of the run asked for another scene in the frame the input came: back to the menu
        // from there, still on the copy.
        if (engine.sceneBuildIndex() != kMenu) {
            engine.loadScene(kMenu);
            return;
        }
        stop(engine);
        return;
    }
    if (player_) player_->sceneLoaded(engine);
}

void AttractMode::afterInput(engine::Engine& engine) {
    engine::Input& input = engine.input();
    if (leaving_) {
        input.swallowFrame();
        return;
    }
    if (replaying_) {
        if (input.handsActive()) {
            // Back to the menu at once (the replays bring it, with the player's own state); the touch
            // presses nothing on the way.
            if (auto* replays = engine.system<engine::ReplayService>()) replays->stop();
            input.swallowFrame();
            replaying_ = false;
            leaving_ = true;
            return;
        }
        if (!bannerShown_ && engine.sceneBuildIndex() != kMenu) showBanner(engine);
        return;
    }
    if (player_) {
        if (input.handsActive()) {
            // Back to the menu at once; the touch that asked for it presses nothing on the way.
            player_->letGo(input);
            player_.reset();
            input.swallowFrame();
            leaving_ = true;
            engine.loadScene(kMenu);
            return;
        }
        if (!bannerShown_) showBanner(engine);
        player_->afterInput(engine);
        return;
    }
    if (engine.sceneBuildIndex() != kMenu || engine.sceneLoadPending()) {
        holdAdsForTheRun(engine, false);
        return;
    }
    if (input.handsActive()) {
        idleLeft_ = idleSeconds_;
        holdAdsForTheRun(engine, false);
        return;
    }
    // Counted down as the menu's own timers count (its interstitial ad is due on the same frame when
    // nothing was touched since the menu opened), so that tie goes to the run.
    idleLeft_ -= static_cast<double>(engine.time().unscaledDeltaTime());
    if (idleLeft_ <= 0.0) {
        start(engine);
        return;
    }
    // The menu's ad timer runs from the menu's opening and no input resets it; this count restarts at
    // every input. So any input after the opening puts the ad first: the key or the finger that left the
    // last screen lifting in the menu's first frame, a nudge of the mouse. An ad that starts this close
    // to the run would still be showing when nobody has touched the game for the whole idle time.
    holdAdsForTheRun(engine, idleLeft_ <= static_cast<double>(engine::AdService::kVideoSeconds));
}

void AttractMode::holdAdsForTheRun(engine::Engine& engine, bool hold) {
    if (hold == adsHeldForTheRun_) return;
    adsHeldForTheRun_ = hold;
    if (auto* ads = engine.system<engine::AdService>()) ads->hold(hold);
}

std::unique_ptr<engine::Prefs> AttractMode::playCopy(engine::Engine& engine) const {
    std::unique_ptr<engine::Prefs> copy = engine.prefs().copyInMemory();
    // The menu's music plays on under the run: with the music off in the copy, nothing switches it.
    game::PrefKeys::musicEnabled.set(*copy, 0);
    // The autoplay steers with the stick.
    game::Settings::setArrows(*copy, false);
    const std::string chosen = game::PrefKeys::selectedVehicle.get(*copy);
    bool drivable = false;
    try {
        drivable = game::Catalogue::isVehicle(chosen) &&
                   Autoplay::canDrive(*engine.assets().loadTemplate("player/" + chosen));
    } catch (const engine::DataError&) {
        // A run of the player's own will say what is wrong with it; the free vehicle plays here.
    }
    // The free vehicle is the one every player has.
    if (!drivable) game::PrefKeys::selectedVehicle.set(*copy, game::Catalogue::vehicles[0]);
    return copy;
}

void AttractMode::start(engine::Engine& engine) {
    // A replay repeats the ads of its run, so nothing of the menu's hold may stay over it; the
    // autoplay's run puts its own hold in its place.
    holdAdsForTheRun(engine, false);
    if (auto* replays = engine.system<engine::ReplayService>();
        replays && replays->hasStored(std::string(game::PrefKeys::bestRun.name())) &&
        replays
            ->playStored(std::string(game::PrefKeys::bestRun.name()),
                         {engine::ReplayService::After::BackToMenu, false})
            .empty()) {
        // It plays on a copy of its own preferences; nobody is there to watch an ad.
        replaying_ = true;
        ++runs_;
        return;
    }
    saved_ = engine.swapPrefs(playCopy(engine));
    if (auto* ads = engine.system<engine::AdService>()) ads->hold(true);
    player_ = std::make_unique<Autoplay>(seed_ + static_cast<std::uint32_t>(runs_), false);
    ++runs_;
    // The menu afresh, on the copy: as the player left it the settings may be open or PLAY pressed.
    engine.loadScene(kMenu);
}

void AttractMode::stop(engine::Engine& engine) {
    // The copy goes, and with it everything the run did.
    if (saved_) engine.swapPrefs(std::move(saved_));
    if (auto* ads = engine.system<engine::AdService>()) ads->hold(false);
    leaving_ = false;
}

void AttractMode::showBanner(engine::Engine& engine) {
    bannerShown_ = true;
    if (bannerMissing_) return;
    try {
        engine::GameObject* banner = engine.instantiate(*engine.assets().loadTemplate(kBanner));
        // Over a replay it is no part of the replayed scene: the replay's checks see the run alone.
        if (replaying_) engine.keepAcrossLoads(banner);
    } catch (const engine::DataError& e) {
        bannerMissing_ = true;
        engine::logWarning(std::string("the \"Tap to play\" banner is left out: ") + e.what());
    }
}

} // namespace app
