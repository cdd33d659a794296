/*
 * Connects the game to the ad service: requests go out through the two Play methods, and results
 * come back as listener callbacks. OnCreate copies the configuration into the fields that OnStart
 * then passes to the service, so creation has to come first. A request shows nothing unless its
 * placement is ready. A finished rewarded video leads into ContinueRun, which locks the continue
 * buttons and hands the run back to the level's managers; the other handled endings bring the menu
 * music back.
 */
#include "game/ads/AdManager.h"

#include "engine/ads/AdService.h"
#include "engine/core/Log.h"
#include "engine/prefs/Prefs.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "game/audio/AudioManager.h"
#include "game/audio/MusicSwitch.h"
#include "game/gameplay/GameManager.h"
#include "game/modes/EnemyWaveController.h"
#include "game/state/PrefKeys.h"

namespace game {

ENGINE_REGISTER_COMPONENT(AdManager)

void AdManager::describe(engine::TypeBuilder<AdManager>& t) {
    t.field<&AdManager::playStoreID>("playStoreID")
        .runtime()
        .secret()
        .field<&AdManager::appStoreID>("appStoreID")
        .runtime()
        .secret()
        .field<&AdManager::intersitialAd>("intersitialAd")
        .runtime()
        .field<&AdManager::rewardedVideoAd>("rewardedVideoAd")
        .runtime()
        .field<&AdManager::isTargetPlayStore>("isTargetPlayStore")
        .field<&AdManager::isTestAd>("isTestAd")
        .op<&AdManager::PlayIntersitialAd>("PlayIntersitialAd")
        .op<&AdManager::PlayRewardedVideoAd>("PlayRewardedVideoAd");
}

// Looked up afresh at each use and null in a program without ads, so every caller checks the
// result.
engine::AdService* AdManager::service() {
    return engine().system<engine::AdService>();
}

void AdManager::OnCreate() {
    intersitialAd = engine::AdService::kVideo;
    rewardedVideoAd = engine::AdService::kRewardedVideo;
    engine::AdService* ads = service();
    if (!ads) return;
    // Build settings, not code: the identifiers and the test flag come from the ad configuration.
    playStoreID = ads->config().playStoreId;
    appStoreID = ads->config().appStoreId;
    isTestAd = ads->config().testMode;
}

void AdManager::OnStart() {
    engine::AdService* ads = service();
    if (!ads) {
        engine::logWarning("AdManager on " + gameObject().path() +
                           ": this program has no ad service; no ads");
        return;
    }
    // Registered before initialising, so a callback raised during initialisation already finds its
    // listener.
    ads->addListener(*this);
    // OnCreate leaves isTargetPlayStore alone; at its default of false the service gets
    // appStoreID.
    ads->initialize(isTargetPlayStore ? playStoreID : appStoreID, isTestAd);
}

void AdManager::PlayIntersitialAd() {
    engine::AdService* ads = service();
    if (ads && ads->isReady(intersitialAd)) ads->show(intersitialAd);
}

void AdManager::PlayRewardedVideoAd() {
    engine::AdService* ads = service();
    if (ads && ads->isReady(rewardedVideoAd)) ads->show(rewardedVideoAd);
}

void AdManager::OnAdReady(const std::string&) {}

void AdManager::OnAdError(const std::string&) {}

void AdManager::OnAdStarted(const std::string&) {
    // Asks for the manager directly, because MusicSwitch::player returns null while music is off.
    if (auto* audio = engine().findComponent<AudioManager>()) audio->Pause("GameMusic");
}

void AdManager::OnAdFinished(const std::string& placement, engine::ShowResult result) {
    // The placement matters only for a finished ad. A rewarded video that ends any other way falls
    // through to the music below and does not continue the run.
    if (result == engine::ShowResult::Finished) {
        if (placement == rewardedVideoAd) {
            // GameManager plays the level music itself, so there is no music call here.
            ContinueRun();
            return;
        }
        if (placement != intersitialAd) return;
    }
    if (auto* audio = MusicSwitch::player(engine())) audio->Play("GameMusic");
}

void AdManager::lockContinueButton(const char* panelTag) {
    // Searches see only what shows: a hidden panel is skipped.
    if (engine::GameObject* panel = engine().findWithTag(panelTag))
        if (auto* button = panel->getComponentInChildren<engine::Button>()) button->interactable = false;
}

void AdManager::ContinueRun() {
    // Read once, so the panel locking and the wave step below act on the same mode.
    bool challenge = PrefKeys::isChallange.get(engine().prefs()) != 0;
    // Locked before the managers are looked up, so the button stops responding even when a lookup
    // below fails.
    lockContinueButton("CrushClosingAnim");
    if (challenge) lockContinueButton("TimeClosingAnim");

    engine::GameObject* managerObject = engine().findWithTag("GameManager");
    auto* manager = managerObject ? managerObject->getComponent<GameManager>() : nullptr;
    if (!manager) {
        engine::logWarning(
            "rewarded video finished, but no GameManager (tag \"GameManager\") to continue the run");
        return;
    }
    manager->ContinueMainLevel();
    // A challenge run needs only the GameManager; any other run also has its waves continued.
    if (challenge) return;

    engine::GameObject* wavesObject = engine().findWithTag("Enemy");
    auto* waves = wavesObject ? wavesObject->getComponent<EnemyWaveController>() : nullptr;
    if (!waves) {
        engine::logWarning(
            "rewarded video finished, but no EnemyWaveController (tag \"Enemy\") to refill the wave");
        return;
    }
    waves->ContinueMainLevel();
}

} // namespace game
