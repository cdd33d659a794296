/*
 * Runs the ad service through loading, showing, counting down and reporting, with time moved by
 * hand. Game frames come from runFrames, while frames under an ad come from updateShowing and
 * leave the game clock alone. Callbacks from the listeners land in one static log, so a test
 * compares the exact order of events as a list of strings. The usual path is initialize, 60 game
 * frames to load, show, ad frames until the end, and one more game frame that delivers the result.
 */
#include "engine/ads/AdService.h"
#include "engine/core/Log.h"
#include "engine/scene/Engine.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

/// Writes every ad callback it gets into one shared log, as "label:kind:placement[:result]".
class AdProbe final : public engine::Component, public engine::AdListener {
    // Also declares describe, which is defined below the class; without the macro that definition
    // would not compile.
    ENGINE_COMPONENT(AdProbe)
public:
    std::string label;
    // A function-local static, so the entries outlive the probes and the tests that wrote them.
    // Whoever compares the log must clear it first.
    static std::vector<std::string>& log() {
        static std::vector<std::string> entries;
        return entries;
    }
    void OnAdReady(const std::string& p) override { log().push_back(label + ":ready:" + p); }
    // The message is dropped, so tests pin that an error came and when, not its wording.
    void OnAdError(const std::string&) override { log().push_back(label + ":error"); }
    void OnAdStarted(const std::string& p) override { log().push_back(label + ":started:" + p); }
    void OnAdFinished(const std::string& p, engine::ShowResult r) override {
        log().push_back(label + ":finished:" + p + ":" + engine::showResultName(r));
    }
};

ENGINE_REGISTER_COMPONENT(AdProbe)

void AdProbe::describe(engine::TypeBuilder<AdProbe>& t) {
    t.field<&AdProbe::label>("label");
}

namespace {

using engine::AdService;
using Log = std::vector<std::string>;

// Built in code, so these tests depend on neither a file nor the environment. Either identifier is
// accepted by initialize; the tests use both.
engine::AdConfig goodConfig() {
    engine::AdConfig c;
    c.playStoreId = "2468024";
    c.appStoreId = "1357913";
    c.testMode = true;
    return c;
}

/// An engine with the ad service and one listener in its scene.
struct Ads {
    std::unique_ptr<engine::Engine> e =
        testsupport::makeEngine({testsupport::fixtures() / "ads", testsupport::gameAssets()});
    // Both pointers are borrowed: the engine owns the service, and the scene owns the probe. After
    // another loadSceneNow the probe is gone and this pointer must not be used.
    AdService* ads;
    AdProbe* probe;

    explicit Ads(engine::AdConfig config = goodConfig()) {
        ads = e->addSystem(std::make_unique<AdService>(*e, std::move(config)));
        // The scene is loaded before the listener is made, because a load destroys the objects of
        // the scene before it. Clearing the log last drops what earlier tests left behind.
        e->loadSceneNow("Empty");
        probe = listener("A");
        AdProbe::log().clear();
    }
    AdProbe* listener(const std::string& label) {
        auto* p = e->createObject("Listener " + label)->addComponent<AdProbe>();
        p->label = label;
        ads->addListener(*p);
        return p;
    }
    /// Initialised and loaded: one second of real time.
    void ready() {
        ads->initialize("2468024", true);
        testsupport::runFrames(*e, 60);
        AdProbe::log().clear();
    }
    /// Program frames under an ad, as the program runs them: no game frame.
    void adFrames(int n) {
        // Moves the ad by 1/60 s at a time; the engine's frame count and clock stay where they
        // are.
        for (int i = 0; i < n; ++i)
            ads->updateShowing(1.0f / 60.0f);
    }
    // A missing object and an inactive one give the same "(not shown)". The path must name an
    // object that has a Text.
    std::string text(const std::string& path) {
        engine::GameObject* go = e->findByPath(path);
        return go && go->activeInHierarchy() ? go->getComponent<engine::Text>()->text : "(not shown)";
    }
};

// Loading counts real time: a paused game (time scale 0) still gets its ads loaded.
TEST(AdService, PlacementsBecomeReadyAfterOneSecondOfRealTimeEvenWhilePaused) {
    Ads a;
    a.e->time().setTimeScale(0.0f);
    a.ads->initialize("2468024", true);
    EXPECT_FALSE(a.ads->isReady("rewardedVideo"));
    // 59 frames are 59/60 s, just short of the second that loading takes; the single frame further
    // down completes it.
    testsupport::runFrames(*a.e, 59);
    EXPECT_FALSE(a.ads->isReady("video"));
    EXPECT_TRUE(AdProbe::log().empty());
    testsupport::runFrames(*a.e, 1);
    EXPECT_TRUE(a.ads->isReady("video"));
    EXPECT_TRUE(a.ads->isReady("rewardedVideo"));
    EXPECT_FALSE(a.ads->isReady("banner")) << "only the two placements exist";
    EXPECT_EQ(AdProbe::log(), (Log{"A:ready:video", "A:ready:rewardedVideo"}));
    // Loading must not have touched the time scale that the pause set.
    EXPECT_EQ(a.e->time().timeScale(), 0.0f);
}

TEST(AdService, OnlyAnIdentifierOfTheConfigurationInitialisesAndTheFirstInitialiseCounts) {
    Ads a;
    a.ads->initialize("9999999", true);
    // One frame more than a load takes, so a load wrongly started by the unknown identifier would
    // show up as ready entries.
    testsupport::runFrames(*a.e, 61);
    EXPECT_FALSE(a.ads->isInitialized());
    EXPECT_EQ(AdProbe::log(), (Log{"A:error"}));

    // The app store identifier works as well, here with test mode off. The second call is valid
    // too but comes too late to switch the mode back on, and the log shows one ready entry per
    // placement.
    a.ads->initialize("1357913", false);
    a.ads->initialize("2468024", true);
    a.ads->addListener(*a.probe); // a second registration is no second listener
    testsupport::runFrames(*a.e, 60);
    EXPECT_FALSE(a.ads->testMode()) << "the first initialise that worked sets the mode";
    EXPECT_EQ(AdProbe::log(), (Log{"A:error", "A:ready:video", "A:ready:rewardedVideo"}));
}

// What one placement is expected to show and how long it runs: 300 frames are 5 s, 900 are 15 s.
struct Length {
    const char* placement;
    int frames; // 1/60 s program frames after the one that first shows it
    const char* countdown;
    const char* close;
};

class AdServiceLength : public ::testing::TestWithParam<Length> {};

TEST_P(AdServiceLength, AnAdCoversTheScreenCountsDownAndFinishesAtTheStartOfTheNextGameFrame) {
    const Length& c = GetParam();
    Ads a;
    a.ready();
    // A value that is neither 0 nor 1, so both a pause and a reset to normal speed by the service
    // would be noticed.
    a.e->time().setTimeScale(0.5f);
    long gameFrames = a.e->time().frameCount();

    a.ads->show(c.placement);
    EXPECT_EQ(AdProbe::log(), (Log{std::string("A:started:") + c.placement}));
    EXPECT_TRUE(a.ads->showing());
    EXPECT_FALSE(a.ads->isReady(c.placement));
    EXPECT_EQ(a.text("/AdOverlay/Title"), "Advertisement");
    EXPECT_EQ(a.text("/AdOverlay/Card/Placement"), std::string("placement \"") + c.placement + "\"");
    EXPECT_EQ(a.text("/AdOverlay/Close/Label"), c.close);
    EXPECT_EQ(a.text("/AdOverlay/TestMode"), "Test mode: no real advertiser");

    // For "video" this is 300 frames: the first merely puts the ad up and 299 count, which leaves
    // 1/60 s. The countdown rounds up, so it still says 1 second.
    a.adFrames(1 + c.frames - 1);
    EXPECT_TRUE(a.ads->showing()) << "one frame short of the end";
    EXPECT_EQ(a.text("/AdOverlay/Countdown"), c.countdown);
    a.adFrames(1);
    EXPECT_FALSE(a.ads->showing());
    EXPECT_FALSE(a.e->findByPath("/AdOverlay")->activeSelf()) << "gone from the screen at once";
    EXPECT_EQ(AdProbe::log().size(), 1u) << "the result waits for the game to run again";

    // The first game frame after the ad delivers the result and removes the overlay object, which
    // until now was just inactive.
    testsupport::runFrames(*a.e, 1);
    EXPECT_EQ(AdProbe::log().back(), std::string("A:finished:") + c.placement + ":finished");
    EXPECT_EQ(a.e->findByPath("/AdOverlay"), nullptr);
    EXPECT_EQ(a.e->time().frameCount(), gameFrames + 1) << "the ad ran no game frame";
    EXPECT_EQ(a.e->time().timeScale(), 0.5f) << "the time scale belongs to the pause menu";

    // The placement loads again before it can be shown again.
    EXPECT_FALSE(a.ads->isReady(c.placement));
    // Together with the frame that delivered the result, these make up the 60 frames of a load.
    testsupport::runFrames(*a.e, 59);
    EXPECT_TRUE(a.ads->isReady(c.placement));
}

INSTANTIATE_TEST_SUITE_P(Placements, AdServiceLength,
                         ::testing::Values(Length{"video", 300, "Ad ends in 1 second", "Close"},
                                           Length{"rewardedVideo", 900, "Reward in 1 second",
                                                  "Close and give up the reward"}));

TEST(AdService, TheCloseButtonEndsTheAdAsSkipped) {
    Ads a;
    a.ready();
    a.ads->show("rewardedVideo");
    // The first frame does not count, so 29/60 s have passed and about 14.5 s remain, shown
    // rounded up as 15.
    a.adFrames(30);
    EXPECT_EQ(a.text("/AdOverlay/Countdown"), "Reward in 15 seconds");
    // The click ends the ad at once, between two program frames; the result still waits for the
    // next game frame, as after a full countdown.
    a.e->findByPath("/AdOverlay/Close")->getComponent<engine::Button>()->Click();
    EXPECT_FALSE(a.ads->showing());
    testsupport::runFrames(*a.e, 1);
    EXPECT_EQ(AdProbe::log(), (Log{"A:started:rewardedVideo", "A:finished:rewardedVideo:skipped"}));
}

class AdServiceDecided : public ::testing::TestWithParam<engine::ShowResult> {};

TEST_P(AdServiceDecided, ADecidedOutcomeEndsTheAdOneFrameAfterItFirstShows) {
    Ads a;
    a.ready();
    // Set before the show here; the scene load test below sets it while the ad is already up, and
    // it works there too.
    a.ads->decideNext(GetParam());
    a.ads->show("rewardedVideo");
    a.adFrames(1);
    EXPECT_TRUE(a.ads->showing()) << "shown for one frame";
    a.adFrames(1);
    EXPECT_FALSE(a.ads->showing());
    testsupport::runFrames(*a.e, 1);
    EXPECT_EQ(AdProbe::log().back(),
              std::string("A:finished:rewardedVideo:") + engine::showResultName(GetParam()));

    // The decision was for one ad: the next plays its whole countdown.
    testsupport::runFrames(*a.e, 60);
    // Two ad frames were enough to end the decided ad, so still showing after two proves that the
    // decision was used up.
    a.ads->show("rewardedVideo");
    a.adFrames(2);
    EXPECT_TRUE(a.ads->showing());
}

INSTANTIATE_TEST_SUITE_P(Outcomes, AdServiceDecided,
                         ::testing::Values(engine::ShowResult::Finished, engine::ShowResult::Skipped,
                                           engine::ShowResult::Failed));

TEST(AdService, AShowThatCannotHappenFailsWithoutCoveringTheScreen) {
    Ads a;
    a.ads->initialize("2468024", true);
    // No frame has run since initialize, so the placement exists but is not ready.
    a.ads->show("rewardedVideo"); // still loading
    a.ads->show("banner");        // no such placement
    EXPECT_FALSE(a.ads->showing());
    EXPECT_EQ(a.e->findByPath("/AdOverlay"), nullptr);
    testsupport::runFrames(*a.e, 1);
    // Each refused show gives an error followed by a failed result, in the order of the calls, so
    // a caller waiting for a result gets one.
    EXPECT_EQ(AdProbe::log(),
              (Log{"A:error", "A:finished:rewardedVideo:failed", "A:error", "A:finished:banner:failed"}));

    testsupport::runFrames(*a.e, 60);
    a.ads->show("video");
    a.ads->show("rewardedVideo"); // one ad at a time
    // Started is called at once and is dropped here. The error and the failed result of the
    // refused show are held until the next game frame, so they still arrive after the clear.
    AdProbe::log().clear();
    testsupport::runFrames(*a.e, 1);
    EXPECT_EQ(AdProbe::log(), (Log{"A:error", "A:finished:rewardedVideo:failed"}));
    EXPECT_EQ(a.ads->showingPlacement(), "video");
}

TEST(AdService, AListenerDestroyedByASceneLoadIsSkippedAndTheNextScenesListenerIsCalled) {
    Ads a;
    a.ready();
    // Destroys probe A while it is registered. The service belongs to the engine and not to the
    // scene, so the loaded placements stay ready.
    a.e->loadSceneNow("Empty");
    a.listener("B");
    a.ads->show("rewardedVideo");
    a.ads->decideNext(engine::ShowResult::Finished);
    a.adFrames(2);
    testsupport::runFrames(*a.e, 1);
    EXPECT_EQ(AdProbe::log(), (Log{"B:started:rewardedVideo", "B:finished:rewardedVideo:finished"}));
}

TEST(AdService, WithoutAUsableConfigurationNoAdEverBecomesReady) {
    engine::AdConfig broken;
    broken.problem = "the configuration is broken";
    // Must exist before the fixture, since the warning is logged while the service is constructed.
    engine::LogCapture log;
    Ads a(broken);
    EXPECT_TRUE(log.contains("ads are off: the configuration is broken"));
    a.ads->initialize("", true);
    // Five times the length of a load, so a load that had started would long be done.
    testsupport::runFrames(*a.e, 300);
    EXPECT_FALSE(a.ads->isInitialized());
    EXPECT_FALSE(a.ads->isReady("video"));
    EXPECT_FALSE(a.ads->isReady("rewardedVideo"));
    EXPECT_EQ(AdProbe::log(), (Log{"A:error"}));
}

} // namespace
