#include "engine/core/Log.h"
#include "engine/prefs/Prefs.h"
#include "support/AdTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

// The continue after a rewarded video, played through the real program on the endless arena.

namespace {

using nlohmann::json;

const json* objectAt(const json& dump, const std::string& path) {
    for (const auto& o : dump["objects"])
        if (o["path"] == path) return &o;
    return nullptr;
}

const json& component(const json& dump, const std::string& path, const std::string& type) {
    const json* o = objectAt(dump, path);
    if (!o) throw std::runtime_error("no object " + path);
    for (const auto& c : (*o)["components"])
        if (c["type"] == type) return c;
    throw std::runtime_error("no " + type + " on " + path);
}

std::vector<const json*> tagged(const json& dump, const std::string& tag) {
    std::vector<const json*> out;
    for (const auto& o : dump["objects"])
        if (o["tag"] == tag) out.push_back(&o);
    return out;
}

bool active(const json& dump, const std::string& path) {
    const json* o = objectAt(dump, path);
    return o && (*o)["activeInHierarchy"].get<bool>();
}

bool continueUsable(const json& dump) {
    return component(dump, "/Canvas/CrashPanel/Continue", "Button")["fields"]["interactable"];
}

bool vehicleShown(const json& dump) {
    return component(dump, "/Tank", "SpriteRenderer")["enabled"];
}

const json& sound(const json& dump, const std::string& clip) {
    for (const auto& s : dump["sounds"])
        if (s["clip"] == clip) return s;
    throw std::runtime_error("no sound " + clip);
}

/// The stick from the vehicle's start straight at the middle of the first wave.
constexpr const char* kAimAtTheWave = "-0.45 0.9";

/// A run of "Level Main" with our own ad settings; dumps are read back by frame.
struct ArenaRun {
    testsupport::TempDir dir;
    adtest::ScopedEnv env;
    std::string prefs = (dir.path() / "prefs.sqlite3").string();

    explicit ArenaRun(const std::string& adSettings = adtest::adConfigJson()) {
        adtest::clearAdEnv(env);
        env.set("TOWSMASH_AD_CONFIG", dir.write("ads.json", adSettings).string());
    }
    std::string at(int frame) const {
        return (dir.path() / ("f" + std::to_string(frame) + ".json")).string();
    }
    int play(int frames, const std::string& script, const std::string& seed = "1") {
        auto file = dir.write("run.txt", script);
        return testsupport::runGame({"--headless", "--scene", "Level Main", "--frames",
                                     std::to_string(frames), "--seed", seed, "--prefs", prefs, "--script",
                                     file.string()});
    }
    json dump(int frame) const { return json::parse(testsupport::readFile(at(frame))); }
};

// Seed 1: driving up beside the wave, a left turn then down and left swings the ball through enemies
// before the vehicle meets one (near frame 300); aimed at the wave from the start, the vehicle meets
// an enemy within four seconds. With seed 2 and the same aim it meets one before frame 225 whether music
// is on or off (the music's volume draws change the enemies' places).
TEST(RewardedContinue, AWatchedVideoContinuesTheRunOnceAndOnlyAReloadOfTheSceneOffersItAgain) {
    ArenaRun run;
    std::string s = "210 joystick -1 0\n240 joystick -0.7 -0.7\n";
    // The crash's 2 s fade-out of the level music is long over before the continue.
    s += "390 dump " + run.at(390) + "\n";
    s += "400 click /Canvas/CrashPanel/Continue\n400 dump " + run.at(400) + "\n400 ad finished\n";
    // Aimed at the wave again; its enemies have wandered on over the "Get ready" hold, so a little more
    // to the right than from the start.
    s += "402 dump " + run.at(402) + "\n402 joystick -0.3 0.95\n";
    // Play goes on after the second and a half of "Get ready" (90 frames).
    s +=
        "730 dump " + run.at(730) + "\n730 click /Canvas/CrashPanel/Continue\n731 dump " + run.at(731) + "\n";
    s += "740 click /Canvas/CrashPanel/Restart\n740 joystick " + std::string(kAimAtTheWave) + "\n742 dump " +
         run.at(742) + "\n";
    s += "990 click /Canvas/CrashPanel/Continue\n990 ad finished\n992 dump " + run.at(992) + "\n";
    ASSERT_EQ(run.play(993, s), 0);

    json crashed = run.dump(390);
    ASSERT_TRUE(active(crashed, "/Canvas/CrashPanel"));
    ASSERT_FALSE(vehicleShown(crashed));
    EXPECT_TRUE(continueUsable(crashed));
    int smashed = crashed["counters"]["EnemyWaveController.enemiesKilled"];
    ASSERT_GE(smashed, 1) << "the refill needs smashed enemies to replace";
    EXPECT_EQ(tagged(crashed, "Obstacle").size(), static_cast<std::size_t>(10 - smashed));

    json showing = run.dump(400);
    ASSERT_TRUE(active(showing, "/AdOverlay"));
    EXPECT_EQ(component(showing, "/AdOverlay/Title", "Text")["fields"]["text"], "Advertisement");
    EXPECT_EQ(component(showing, "/AdOverlay/Card/Placement", "Text")["fields"]["text"],
              "placement \"rewardedVideo\"");
    EXPECT_TRUE(sound(showing, "GameMusic")["paused"].get<bool>())
        << "the menu music pauses while the ad plays";

    json continued = run.dump(402);
    EXPECT_EQ(objectAt(continued, "/AdOverlay"), nullptr);
    EXPECT_FALSE(continueUsable(continued));
    EXPECT_FALSE(active(continued, "/Canvas/CrashPanel"));
    const json& vehicle = *objectAt(continued, "/Tank");
    EXPECT_EQ(vehicle["position"][0], 7.0);
    EXPECT_NEAR(vehicle["position"][1].get<double>(), -18.0, 0.11) << "back at the start, one step on";
    EXPECT_EQ(vehicle["rotation"], 0.0) << "heading straight up";
    EXPECT_TRUE(vehicleShown(continued));
    EXPECT_TRUE(component(continued, "/Tank", "BoxCollider2D")["enabled"].get<bool>());
    EXPECT_TRUE(component(continued, "/Orange", "CircleCollider2D")["enabled"].get<bool>());
    EXPECT_EQ(tagged(continued, "Obstacle").size(), 10u) << "the wave is whole again";
    EXPECT_EQ(continued["counters"]["EnemyWaveController.enemiesKilled"], 0);
    EXPECT_EQ(continued["counters"]["EnemyWaveController.highScore"],
              crashed["counters"]["EnemyWaveController.highScore"]);
    auto chasers = tagged(continued, "EnemyRed");
    ASSERT_EQ(chasers.size(), 1u) << "one chaser for the first wave";
    const json& chaser = component(continued, (*chasers[0])["path"], "EnemyRed")["fields"];
    EXPECT_FALSE(chaser["speed"] == 2.5 && chaser["rotationSpeed"] == 45.0)
        << "a fresh chaser, not the template's";
    EXPECT_TRUE(sound(continued, "GameMusic2")["playing"].get<bool>());
    EXPECT_TRUE(sound(continued, "GameMusic")["paused"].get<bool>()) << "no menu music on the reward";
    const json& manager = component(continued, "/AdManager", "AdManager")["fields"];
    // Masked as in the log; the last two digits show they come from the ad settings, not from code.
    EXPECT_EQ(manager["playStoreID"], "*****24");
    EXPECT_EQ(manager["appStoreID"], "*****13");

    // The second crash of this load ends the run as the first did, but the continue is spent.
    json again = run.dump(730);
    EXPECT_TRUE(active(again, "/Canvas/CrashPanel"));
    EXPECT_FALSE(vehicleShown(again));
    EXPECT_FALSE(continueUsable(again));
    EXPECT_FALSE(active(run.dump(731), "/AdOverlay"));

    // Restart reloads the scene: a fresh run with its own continue.
    json restarted = run.dump(742);
    EXPECT_EQ(restarted["scene"]["name"], "Level Main");
    EXPECT_TRUE(continueUsable(restarted));
    EXPECT_TRUE(vehicleShown(restarted));
    EXPECT_FALSE(active(restarted, "/Canvas/CrashPanel"));

    json second = run.dump(992);
    EXPECT_TRUE(vehicleShown(second)) << "the reloaded scene's crash was continued too";
    EXPECT_FALSE(active(second, "/Canvas/CrashPanel"));
    EXPECT_FALSE(continueUsable(second));
}

struct Outcome {
    const char* result;
    int music;
};

class RewardedContinueOutcome : public ::testing::TestWithParam<Outcome> {};

TEST_P(RewardedContinueOutcome, AVideoNotWatchedToTheEndGrantsNothingAndBringsTheMenuMusicBackWhenMusicIsOn) {
    const Outcome& c = GetParam();
    ArenaRun run;
    engine::Prefs::open(run.prefs)->setInt("MusicEnabled", c.music);
    std::string s = std::string("1 joystick ") + kAimAtTheWave + "\n249 dump " + run.at(249) + "\n";
    s += "250 click /Canvas/CrashPanel/Continue\n250 ad " + std::string(c.result) + "\n";
    s += "252 dump " + run.at(252) + "\n";
    s += "320 click /Canvas/CrashPanel/Continue\n320 dump " + run.at(320) + "\n";
    ASSERT_EQ(run.play(321, s, "2"), 0);
    ASSERT_TRUE(active(run.dump(249), "/Canvas/CrashPanel")) << "the run has ended";

    json after = run.dump(252);
    EXPECT_TRUE(active(after, "/Canvas/CrashPanel"));
    EXPECT_FALSE(vehicleShown(after));
    EXPECT_TRUE(continueUsable(after));
    EXPECT_FALSE(active(after, "/AdOverlay"));
    EXPECT_EQ(sound(after, "GameMusic")["playing"].get<bool>(), c.music == 1);
    EXPECT_FALSE(sound(after, "GameMusic2")["playing"].get<bool>());
    // Once the next video has loaded, the same button asks for it again.
    EXPECT_TRUE(active(run.dump(320), "/AdOverlay"));
}

INSTANTIATE_TEST_SUITE_P(Results, RewardedContinueOutcome,
                         ::testing::Values(Outcome{"skipped", 1}, Outcome{"failed", 1},
                                           Outcome{"skipped", 0}));

// The close button sits at the bottom of the 540 x 960 view (y 805 to 885).
TEST(RewardedContinue, UnderTheAdTheGameStandsStillAndOnlyTheCloseButtonTakesATap) {
    ArenaRun run;
    std::string s = std::string("1 joystick ") + kAimAtTheWave + "\n250 dump " + run.at(250) +
                    "\n250 click /Canvas/CrashPanel/Continue\n";
    s += "260 tap 270 500\n265 dump " + run.at(265) + "\n270 tap 270 845\n275 dump " + run.at(275) + "\n";
    ASSERT_EQ(run.play(276, s, "2"), 0);

    json before = run.dump(250), during = run.dump(265), after = run.dump(275);
    ASSERT_TRUE(active(before, "/Canvas/CrashPanel"));
    EXPECT_TRUE(active(during, "/AdOverlay")) << "a tap beside the close button does not close the ad";
    EXPECT_EQ(during["frame"], before["frame"]) << "no game frame runs under the ad";
    EXPECT_EQ(during["time"], before["time"]);
    EXPECT_FALSE(active(after, "/AdOverlay"));
    // Program frames 250 to 270 showed the ad; the release at 271 closed it and the game ran on.
    EXPECT_EQ(after["frame"].get<int>() - before["frame"].get<int>(), 25 - 21);
    EXPECT_FALSE(vehicleShown(after)) << "closed early: no reward";
    EXPECT_TRUE(continueUsable(after));
}

TEST(RewardedContinue, WithBadAdSettingsTheButtonDoesNothingAndTheWarningMasksTheIdentifier) {
    ArenaRun run(adtest::adConfigJson("12345", "7654321"));
    engine::LogCapture log;
    ASSERT_EQ(run.play(252,
                       std::string("1 joystick ") + kAimAtTheWave +
                           "\n250 click /Canvas/CrashPanel/Continue\n251 dump " + run.at(251) + "\n",
                       "2"),
              0);
    EXPECT_TRUE(log.contains("ads are off: playStoreID \"***45\" is not seven digits"))
        << testing::PrintToString(log.warnings());
    const std::string folder = run.dir.path().string();
    for (std::string w : log.warnings()) {
        // The folder's random name could hold any digits; only the rest of the message counts.
        for (auto at = w.find(folder); at != std::string::npos; at = w.find(folder))
            w.erase(at, folder.size());
        EXPECT_EQ(w.find("12345"), std::string::npos) << w;
    }

    json after = run.dump(251);
    EXPECT_EQ(objectAt(after, "/AdOverlay"), nullptr);
    EXPECT_TRUE(active(after, "/Canvas/CrashPanel"));
    EXPECT_TRUE(continueUsable(after)) << "nothing happened, so the player may press again";
    EXPECT_FALSE(vehicleShown(after));
}

} // namespace
