#include "app/Autoplay.h"
#include "engine/ads/AdConfig.h"
#include "engine/ads/AdService.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/Display.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/Assets.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace app;

using nlohmann::json;

namespace {

const json* objectTagged(const json& dump, const std::string& tag) {
    for (const auto& o : dump["objects"])
        if (o["tag"] == tag) return &o;
    return nullptr;
}

/// The endless arena as the program runs it headless with --autoplay: the autoplay's stick first,
/// then the display's routing of input to the on-screen joystick.
struct Arena {
    std::unique_ptr<engine::Engine> engine =
        testsupport::makeEngine({testsupport::gameAssets(), testsupport::generatedAssets()}, 3);
    Autoplay* autoplay = engine->addSystem(std::make_unique<Autoplay>(3));
    engine::AdService* ads = nullptr;

    /// With `withAds`, an ad service whose placeholder ads become ready and play to their end.
    explicit Arena(bool withAds = false) {
        if (withAds)
            ads = engine->addSystem(std::make_unique<engine::AdService>(
                *engine, engine::AdConfig{"2468024", "1357913", true, ""}));
        engine->addSystem(engine::Display::create(true, 540, 960));
        engine->input().setScreenSize(540, 960);
        engine->loadSceneNow("Level Main");
    }
    engine::GameObject& vehicle() const { return *engine->findWithTag("Player"); }
    bool vehicleShown() const { return vehicle().getComponent<engine::SpriteRenderer>()->enabled(); }
    /// Program frames: while an ad covers the screen the game stands still and only the ad runs.
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            if (ads && ads->showing())
                ads->updateShowing(1.0f / 60.0f);
            else
                testsupport::runFrames(*engine, 1);
        }
    }
    void crashIntoAnEnemy() {
        // An enemy right on the vehicle: the crash no driving could avoid.
        engine::GameObject* enemy = engine->assets().loadTemplate("enemies/Enemy");
        engine->instantiate(*enemy, vehicle().position(), 0.0f);
        frames(5);
    }
};

} // namespace

// Two seeded runs of the real program: the ball smashes enemies, and every counter, the vehicle's
// place and the whole state come out the same.
TEST(Autoplay, SmashesEnemiesInTheEndlessArenaAndRepeatsExactlyForASeed) {
    testsupport::TempDir dir;
    auto run = [&](const std::string& name) {
        std::string prefs = (dir.path() / (name + ".sqlite3")).string();
        std::string dump = (dir.path() / (name + ".json")).string();
        EXPECT_EQ(testsupport::runGame({"--headless", "--autoplay", "--seed", "11", "--frames", "1800",
                                        "--prefs", prefs, "--dump", dump}),
                  0);
        return std::make_pair(json::parse(testsupport::readFile(dump)),
                              engine::Prefs::open(prefs)->getInt("coin", 0));
    };
    auto [first, firstCoins] = run("first");
    auto [second, secondCoins] = run("second");

    const json& counters = first["counters"];
    EXPECT_GT(counters["EnemyWaveController.highScore"].get<int>(), 0);
    EXPECT_GE(firstCoins, 3 * 5) << "thirty seconds of play smash a handful at least";
    // The other mode's counter is process-wide and never reset here, so only the endless mode's count.
    for (const char* name : {"EnemyWaveController.highScore", "EnemyWaveController.enemiesKilled"})
        EXPECT_EQ(counters[name], second["counters"][name]) << name;
    EXPECT_EQ(firstCoins, secondCoins);
    ASSERT_NE(objectTagged(first, "Player"), nullptr);
    EXPECT_EQ(objectTagged(first, "Player")->at("position"), objectTagged(second, "Player")->at("position"));
    EXPECT_TRUE(first["objects"] == second["objects"]) << "every object in the same state";
    EXPECT_TRUE(first["sounds"] == second["sounds"]);
}

// Without an ad to watch, the continue pressed after the first crash brings nothing back, so the
// autoplay presses restart, and the fresh run is played on.
TEST(Autoplay, RestartsWhenTheContinueBringsNothingBackAndPlaysTheNewRun) {
    Arena arena;
    arena.frames(60);
    ASSERT_TRUE(arena.vehicleShown());
    arena.crashIntoAnEnemy();
    ASSERT_FALSE(arena.vehicleShown());
    EXPECT_EQ(arena.autoplay->crashes(), 1);
    EXPECT_EQ(arena.autoplay->stick(), engine::Vec2{}) << "nothing is steered while the panel shows";

    // The panel is looked at a moment before a button is pressed.
    arena.frames(90);
    EXPECT_EQ(arena.autoplay->continues(), 1);
    EXPECT_EQ(arena.autoplay->restarts(), 0);
    arena.frames(150);
    EXPECT_EQ(arena.autoplay->restarts(), 1);
    EXPECT_TRUE(arena.vehicleShown()) << "the restarted run has a new vehicle";
    EXPECT_FALSE(arena.engine->findByPath("/Canvas/CrashPanel")->activeSelf());

    int coins = arena.engine->prefs().getInt("coin", 0);
    arena.frames(900);
    EXPECT_GT(arena.engine->prefs().getInt("coin", 0), coins) << "the new run smashes enemies too";
    EXPECT_NE(arena.autoplay->stick(), engine::Vec2{});
}

// With an ad ready, the first crash is continued through the rewarded video and the run goes on with
// its score; the run offers one continue, so the next crash restarts.
TEST(Autoplay, ContinuesThroughTheRewardedVideoThenRestartsOnTheNextCrash) {
    Arena arena(true);
    arena.frames(120);
    const std::string scene = arena.engine->sceneName();
    arena.crashIntoAnEnemy();
    ASSERT_FALSE(arena.vehicleShown());
    bool adSeen = false;
    for (int i = 0; i < 60 * 40 && !arena.vehicleShown(); ++i) {
        arena.frames(1);
        adSeen = adSeen || arena.ads->showing();
    }
    EXPECT_TRUE(adSeen);
    ASSERT_TRUE(arena.vehicleShown()) << "the watched video continues the run";
    EXPECT_EQ(arena.autoplay->continues(), 1);
    EXPECT_EQ(arena.autoplay->restarts(), 0);

    // Past the "Get ready" hold (a second and a half), in play again.
    arena.frames(30 + 90);
    arena.crashIntoAnEnemy();
    ASSERT_FALSE(arena.vehicleShown());
    arena.frames(5 * 60);
    EXPECT_EQ(arena.autoplay->crashes(), 2);
    EXPECT_EQ(arena.autoplay->continues(), 1) << "the spent continue is not pressed again";
    EXPECT_EQ(arena.autoplay->restarts(), 1);
    EXPECT_TRUE(arena.vehicleShown());
}

// Where there is nothing to drive (a menu, a test scene) the keys and gamepad keep the joystick.
TEST(Autoplay, LeavesTheStickToTheKeysWhereThereIsNoVehicle) {
    auto e = testsupport::makeEngine({testsupport::fixtures() / "engine"});
    e->addSystem(std::make_unique<Autoplay>(1));
    e->loadSceneNow("Lifecycle");
    e->input().setKey("Left", true);
    testsupport::runFrames(*e, 2);
    EXPECT_EQ(e->input().keyboardStick(), (engine::Vec2{-1.0f, 0.0f}));
}

// A challenge level: the autoplay clears Level 01's group, then presses the won panel's next-level
// button, which loads the level the ladder moved on to.
TEST(Autoplay, ClearsAChallengeLevelAndGoesOnToTheNext) {
    auto e = testsupport::makeEngine({testsupport::gameAssets(), testsupport::generatedAssets()}, 4);
    e->prefs().setInt("isChallange", 1);
    e->prefs().setInt("level", 1);
    auto* autoplay = e->addSystem(std::make_unique<Autoplay>(4));
    e->addSystem(engine::Display::create(true, 540, 960));
    e->input().setScreenSize(540, 960);
    e->loadSceneNow("Level 01");
    for (int i = 0; i < 60 * 60 && e->sceneName() == "Level 01"; ++i)
        testsupport::runFrames(*e, 1);
    EXPECT_EQ(autoplay->levelsWon(), 1);
    EXPECT_EQ(autoplay->crashes(), 0);
    EXPECT_EQ(e->sceneName(), "Level 02");
    EXPECT_EQ(e->prefs().getInt("level", 0), 2);
}

// The game starts in the menu: the autoplay taps the start button, then the endless one it reveals, as
// a finger does (a tap on any other place would do nothing), and drives once the arena is up.
TEST(Autoplay, StartsTheEndlessModeFromTheMenuWithTwoTaps) {
    auto e = testsupport::makeEngine({testsupport::gameAssets(), testsupport::generatedAssets()}, 3);
    auto* autoplay = e->addSystem(std::make_unique<Autoplay>(3));
    e->addSystem(engine::Display::create(true, 540, 960));
    e->input().setScreenSize(540, 960);
    e->loadSceneNow("Main Menu");
    testsupport::runFrames(*e, 50);
    EXPECT_EQ(autoplay->menuTaps(), 0) << "the menu is looked at first";
    testsupport::runFrames(*e, 100);
    EXPECT_EQ(autoplay->menuTaps(), 2);
    EXPECT_EQ(e->sceneName(), "Level Main");
    EXPECT_EQ(e->prefs().getInt("isChallange", -1), 0);
    testsupport::runFrames(*e, 30);
    EXPECT_NE(autoplay->stick(), engine::Vec2{}) << "and drives";
}
