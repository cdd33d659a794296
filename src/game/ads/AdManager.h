#pragma once

#include "engine/ads/AdListener.h"
#include "engine/scene/Component.h"

#include <string>

namespace engine {
class AdService;
}

namespace game {

/// The game's only contact with the ad service: asks for an interstitial when the menu wants one and
/// for a rewarded video from the continue buttons; a rewarded video watched to the end continues the
/// run. It pauses the menu music while an ad plays and, unless the run was continued, resumes it. One
/// per scene that shows ads; it registers itself as the service's listener before its first frame.
class AdManager final : public engine::Component, public engine::AdListener {
    ENGINE_COMPONENT(AdManager)
public:
    /// The game identifier of the Android store build (seven digits), from the ad configuration.
    std::string playStoreID;
    /// The game identifier of the iOS store build (seven digits), from the ad configuration.
    std::string appStoreID;
    /// The interstitial placement.
    std::string intersitialAd = "video";
    /// The rewarded placement.
    std::string rewardedVideoAd = "rewardedVideo";
    /// Picks playStoreID (true) or appStoreID (false) for the service.
    bool isTargetPlayStore = false;
    /// Test ads; the ad configuration's test flag.
    bool isTestAd = false;

    /// Takes the identifiers and the test flag from the ad service's configuration; the placements
    /// are the class's own.
    void OnCreate() override;
    /// Registers with the ad service, then initialises it for the targeted store.
    void OnStart() override;

    /// Shows the interstitial if one is ready; otherwise nothing happens.
    void PlayIntersitialAd();
    /// Shows the rewarded video if one is ready; otherwise nothing happens and the button stays usable.
    void PlayRewardedVideoAd();

    /// Nothing: readiness is asked for when an ad is wanted.
    void OnAdReady(const std::string& placement) override;
    /// Nothing: an ad that cannot be shown simply does not show.
    void OnAdError(const std::string& message) override;
    /// Pauses "GameMusic", whatever the music switch says.
    void OnAdStarted(const std::string& placement) override;
    /// A rewarded video watched to the end continues the run; every other end but a finished ad of an
    /// unknown placement brings the menu music back when music is on.
    void OnAdFinished(const std::string& placement, engine::ShowResult result) override;

private:
    engine::AdService* service();
    /// Makes the first button on or beneath the panel with this tag non-interactable, if the panel shows.
    void lockContinueButton(const char* panelTag);
    void ContinueRun();
};

} // namespace game
