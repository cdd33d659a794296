/*
 * Tests how the ad manager starts the ad service, asks for ads and reacts to their end. Level
 * builds a small scene with the service and a manager but runs no frame, so a test can still
 * change identifiers, flags and preferences before the manager starts the service in the first
 * one. Some tests request ads and let frames pass until one is ready; others hand a result
 * straight to OnAdFinished and look at the music, the vehicle and the panels' Continue buttons.
 * The last test runs the whole program and searches its state dump for unmasked identifiers.
 */
#include "game/ads/AdManager.h"
#include "engine/ads/AdService.h"
#include "engine/core/Log.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/Engine.h"
#include "engine/ui/Button.h"
#include "game/audio/AudioManager.h"
#include "support/AdTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace game;

namespace {

using engine::ShowResult;

// The two identifiers differ, so a test can tell when one is used in place of the other.
engine::AdConfig settings(bool testMode) {
    engine::AdConfig c;
    c.playStoreId = "2468024";
    c.appStoreId = "1357913";
    c.testMode = testMode;
    return c;
}

/// The small level of tests/fixtures/ads with the ad service and a manager, before its first frame.
struct Level {
    std::unique_ptr<engine::Engine> e = testsupport::makeEngine(
        {testsupport::fixtures() / "ads", testsupport::gameAssets(), testsupport::generatedAssets()});
    engine::AdService* ads;
    AdManager* manager;

    // The service is added before the manager, which has the service's identifiers as soon as it
    // is created: the store test reads them before any frame. The engine owns both, so the
    // pointers are good only as long as e lives.
    explicit Level(engine::AdConfig config = settings(true)) {
        ads = e->addSystem(std::make_unique<engine::AdService>(*e, std::move(config)));
        e->loadSceneNow("Level");
        manager = e->createObject("AdManager")->addComponent<AdManager>();
        manager->isTargetPlayStore = true;
    }
    // Returns a reference, so an unknown name throws and fails the test instead of handing back
    // null.
    engine::AudioSource& source(const char* name) {
        for (const Sound& s : e->findComponent<AudioManager>()->sounds)
            if (s.name == name) return *s.source;
        throw std::runtime_error(std::string("no sound ") + name);
    }
    engine::Button& continueOf(const char* panel) {
        return *e->findByPath(std::string("/Canvas/") + panel + "/Continue")->getComponent<engine::Button>();
    }
    // Shown means that the sprite renderer is enabled; the vehicle's object itself may stay active
    // while hidden.
    bool vehicleShown() {
        return e->findWithTag("Player")->getComponent<engine::SpriteRenderer>()->enabled();
    }
    void hideVehicle() {
        e->findWithTag("Player")->getComponent<engine::SpriteRenderer>()->setEnabled(false);
    }
};

struct Store {
    bool playStore;
    bool initialised;
};

class AdManagerStore : public ::testing::TestWithParam<Store> {};

// The scene's store flag picks the identifier; the identifiers themselves come from the ad settings.
TEST_P(AdManagerStore, InitialisesTheServiceWithTheTargetedStoresIdentifierFromTheAdSettings) {
    Level level(settings(false));
    EXPECT_EQ(level.manager->playStoreID, "2468024");
    EXPECT_EQ(level.manager->appStoreID, "1357913");
    EXPECT_FALSE(level.manager->isTestAd) << "the settings' test flag";
    EXPECT_EQ(level.manager->intersitialAd, "video");
    EXPECT_EQ(level.manager->rewardedVideoAd, "rewardedVideo");

    // An identifier the service does not know shows which one was handed over.
    level.manager->appStoreID = "0000000";
    // With the flag on, the manager hands over the Play Store identifier, which matches the
    // settings, and the service initialises. With it off, the replaced one goes over and the
    // service stays uninitialised. Both fields must be set before the frame below.
    level.manager->isTargetPlayStore = GetParam().playStore;
    testsupport::runFrames(*level.e, 1);
    EXPECT_EQ(level.ads->isInitialized(), GetParam().initialised);
}

INSTANTIATE_TEST_SUITE_P(Stores, AdManagerStore, ::testing::Values(Store{true, true}, Store{false, false}));

TEST(AdManager, ARequestForAnAdThatIsNotReadyDoesNothing) {
    Level level;
    testsupport::runFrames(*level.e, 30);
    level.manager->PlayRewardedVideoAd();
    level.manager->PlayIntersitialAd();
    EXPECT_FALSE(level.ads->showing());
    // This makes 61 frames in all, enough for an ad to become ready, which 30 were not.
    testsupport::runFrames(*level.e, 31);
    level.manager->PlayRewardedVideoAd();
    EXPECT_EQ(level.ads->showingPlacement(), "rewardedVideo");
}

TEST(AdManager, AnAdStartingPausesTheMenuMusicEvenWithMusicOff) {
    Level level;
    level.e->prefs().setInt("MusicEnabled", 0);
    testsupport::runFrames(*level.e, 61);
    // Started by hand, since the preference is off and a pause needs a playing source to show. The
    // check follows the request with no frame between, so the pause happens within the call.
    level.source("GameMusic").play();
    level.manager->PlayIntersitialAd();
    EXPECT_TRUE(level.source("GameMusic").isPaused());
}

// One way an ad can end: music is the "MusicEnabled" preference, and menuMusic tells whether
// "GameMusic" should play afterwards.
struct End {
    const char* placement;
    ShowResult result;
    int music;
    bool menuMusic;
};

class AdManagerEnd : public ::testing::TestWithParam<End> {};

TEST_P(AdManagerEnd, EveryEndButARewardBringsTheMenuMusicBackWhenMusicIsOn) {
    const End& c = GetParam();
    engine::LogCapture quiet; // the fixture has no waves for a reward to refill
    Level level;
    level.e->prefs().setInt("MusicEnabled", c.music);
    testsupport::runFrames(*level.e, 1);
    // Sets the state in which a crashed player's ad ends: vehicle hidden, crash panel open and
    // menu music paused. Without it the checks below could pass with nothing having changed.
    level.hideVehicle();
    level.e->findByPath("/Canvas/CrashPanel")->setActive(true);
    level.source("GameMusic").pause();

    level.manager->OnAdFinished(c.placement, c.result);
    EXPECT_EQ(level.source("GameMusic").isPlaying(), c.menuMusic);
    // Both parts are needed: a finished "video" earns nothing, and neither does a skipped
    // "rewardedVideo".
    bool rewarded = std::string(c.placement) == "rewardedVideo" && c.result == ShowResult::Finished;
    EXPECT_EQ(level.vehicleShown(), rewarded);
    EXPECT_EQ(level.continueOf("CrashPanel").interactable, !rewarded);
}

// A finished "banner" stands apart: it gives no reward and brings no music back either, whereas a
// skipped one does restart the music. With music off, no end starts it.
INSTANTIATE_TEST_SUITE_P(Ends, AdManagerEnd,
                         ::testing::Values(End{"video", ShowResult::Finished, 1, true},
                                           End{"video", ShowResult::Skipped, 1, true},
                                           End{"video", ShowResult::Finished, 0, false},
                                           End{"rewardedVideo", ShowResult::Skipped, 1, true},
                                           End{"rewardedVideo", ShowResult::Failed, 1, true},
                                           End{"rewardedVideo", ShowResult::Failed, 0, false},
                                           End{"rewardedVideo", ShowResult::Finished, 1, false},
                                           End{"banner", ShowResult::Finished, 1, false},
                                           End{"banner", ShowResult::Skipped, 1, true}));

TEST(AdManager, AChallengeRewardLocksTheShowingPanelsContinueAndLeavesTheWavesAlone) {
    Level level;
    level.e->prefs().setInt("isChallange", 1);
    testsupport::runFrames(*level.e, 1);
    level.hideVehicle();
    level.e->findByPath("/Canvas/TimePanel")->setActive(true);

    // Capturing starts after the first frame, so warnings from the level's own start do not count
    // against the reward.
    engine::LogCapture log;
    level.manager->OnAdFinished("rewardedVideo", ShowResult::Finished);
    EXPECT_FALSE(level.continueOf("TimePanel").interactable);
    EXPECT_TRUE(level.continueOf("CrashPanel").interactable) << "a hidden panel is not found";
    EXPECT_TRUE(level.vehicleShown());
    EXPECT_FALSE(level.e->findByPath("/Canvas/TimePanel")->activeSelf());
    EXPECT_TRUE(log.warnings().empty()) << "a challenge level has no waves to refill";

    // The endless arena's waves are required: without them the continue says so.
    level.e->prefs().setInt("isChallange", 0);
    // No frame runs after the preference changes, so it must be read when the reward is handled,
    // not remembered from the start. The capture held no warnings until this call.
    level.manager->OnAdFinished("rewardedVideo", ShowResult::Finished);
    EXPECT_TRUE(log.contains("no EnemyWaveController"));
}

} // namespace

// The identifiers are masked in the log, and so they are in every state dump the program writes.
TEST(AdManager, TheStateDumpShowsTheGameIdentifiersMasked) {
    adtest::ScopedEnv env;
    // Clears ad settings from the surrounding environment first, so that only the two identifiers
    // set below can reach the program.
    adtest::clearAdEnv(env);
    env.set("TOWSMASH_AD_PLAY_STORE_ID", "2468024");
    env.set("TOWSMASH_AD_APP_STORE_ID", "1357913");
    testsupport::TempDir dir;
    const auto dump = dir.path() / "end.json";
    ASSERT_EQ(testsupport::runGame({"--headless", "--scene", "Level Main", "--frames", "3", "--prefs", "",
                                    "--dump", dump.string()}),
              0);
    const std::string text = testsupport::readFile(dump);
    // Searches the whole text, so an identifier leaking through another object or field is caught
    // too.
    EXPECT_EQ(text.find("2468024"), std::string::npos);
    EXPECT_EQ(text.find("1357913"), std::string::npos);
    const auto doc = nlohmann::json::parse(text);
    // Counted because the loop would pass without checking anything if the dump held no AdManager.
    int managers = 0;
    for (const auto& o : doc["objects"])
        for (const auto& c : o["components"])
            if (c["type"] == "AdManager") {
                ++managers;
                // The mask keeps the last two of seven digits: "2468024" becomes five stars and
                // "24".
                EXPECT_EQ(c["fields"]["playStoreID"], "*****24");
                EXPECT_EQ(c["fields"]["appStoreID"], "*****13");
            }
    EXPECT_EQ(managers, 1);
}
