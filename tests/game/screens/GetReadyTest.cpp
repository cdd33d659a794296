#include "engine/prefs/Prefs.h"
#include "support/AdTestSupport.h"
#include "support/Shot.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

// A return to play is fair: after a continue (both modes) and after a resume from the pause, play goes
// on only after a short "Get ready", and nothing moves while it counts down.

namespace {

using nlohmann::json;

const json& objectAt(const json& dump, const std::string& path) {
    for (const auto& o : dump["objects"])
        if (o["path"] == path) return o;
    throw std::runtime_error("no object " + path);
}

const json& fieldsOf(const json& dump, const std::string& path, const std::string& type) {
    for (const auto& c : objectAt(dump, path)["components"])
        if (c["type"] == type) return c["fields"];
    throw std::runtime_error("no " + type + " on " + path);
}

json vehicle(const json& dump) {
    for (const auto& o : dump["objects"])
        if (o["tag"] == "Player") return o;
    throw std::runtime_error("no vehicle");
}

struct Return {
    const char* what;
    const char* scene;
    const char* controller;
    /// The script up to the return, and its frame.
    const char* before;
    int at;
};

class GetReadyAfter : public ::testing::TestWithParam<Return> {};

TEST_P(GetReadyAfter, TheGameStandsStillForACountdownThenGoesOn) {
    const Return& r = GetParam();
    testsupport::TempDir dir;
    adtest::ScopedEnv env;
    adtest::clearAdEnv(env);
    env.set("TOWSMASH_AD_CONFIG", dir.write("ads.json", adtest::adConfigJson()).string());
    std::string prefs = (dir.path() / "prefs.sqlite3").string();
    engine::Prefs::open(prefs)->setString("SelectedController", r.controller);
    auto at = [&](int after) { return (dir.path() / ("f" + std::to_string(after) + ".json")).string(); };
    auto shot = (dir.path() / "ready.png").string();
    std::string s = r.before;
    for (int after : {2, 45, 100})
        s += std::to_string(r.at + after) + " dump " + at(after) + "\n";
    s += std::to_string(r.at + 30) + " screenshot " + shot + "\n";
    auto file = dir.write("run.txt", s);
    ASSERT_EQ(testsupport::runGame({"--headless", "--scene", r.scene, "--seed", "1", "--frames",
                                    std::to_string(r.at + 101), "--prefs", prefs, "--script", file.string()}),
              0);

    json start = json::parse(testsupport::readFile(at(2)));
    json mid = json::parse(testsupport::readFile(at(45)));
    json end = json::parse(testsupport::readFile(at(100)));
    ASSERT_TRUE(vehicle(start)["components"][0]["enabled"].get<bool>()) << "back in play";
    for (const json* d : {&start, &mid}) {
        EXPECT_EQ((*d)["timeScale"], 0.0);
        EXPECT_TRUE(objectAt(*d, "/Canvas/GetReady/Panel")["activeInHierarchy"].get<bool>());
        EXPECT_EQ(fieldsOf(*d, "/Canvas/GetReady/Panel/Label", "Text")["text"], "Get ready");
    }
    EXPECT_EQ(fieldsOf(start, "/Canvas/GetReady/Panel/Count", "Text")["text"], "3");
    EXPECT_EQ(fieldsOf(mid, "/Canvas/GetReady/Panel/Count", "Text")["text"], "2");
    EXPECT_EQ(vehicle(mid)["position"], vehicle(start)["position"]) << "nothing moves meanwhile";
    EXPECT_EQ(mid["time"], start["time"]);

    EXPECT_EQ(end["timeScale"], 1.0);
    EXPECT_FALSE(objectAt(end, "/Canvas/GetReady/Panel")["activeInHierarchy"].get<bool>());
    EXPECT_NE(vehicle(end)["position"], vehicle(start)["position"]) << "and then it goes on";

    // Drawn over the arena: the count's yellow figure, on its dark band two thirds up the 540 x 960
    // view, right of middle.
    testsupport::Shot png(shot);
    ASSERT_TRUE(png.ok());
    int yellow = 0;
    for (int y = 250; y < 330; ++y)
        for (int x = 370; x < 450; ++x) {
            SDL_Color c = png.at(x, y);
            yellow += c.r > 200 && c.g > 150 && c.b < 120;
        }
    EXPECT_GT(yellow, 200) << "the countdown's figure shows";
}

INSTANTIATE_TEST_SUITE_P(
    Returns, GetReadyAfter,
    ::testing::Values(
        // Seed 1: a left turn then down and left meets an enemy before frame 390 (RewardedContinueTest).
        Return{"a continue after a crash in the endless arena", "Level Main", "joystick",
               "210 joystick -1 0\n240 joystick -0.7 -0.7\n400 click /Canvas/CrashPanel/Continue\n"
               "400 ad finished\n",
               400},
        // With no hand on it the vehicle runs along Level 01's edge until the clock runs out.
        Return{"a continue after the time ran out in a challenge level", "Level 01", "joystick",
               "3600 click /Canvas/TimePanel/Continue\n3600 ad finished\n", 3600},
        Return{"a resume from the pause", "Level Main", "arrows",
               "60 click /Canvas/Hud/Pause\n70 click /Canvas/PausePanel/Card/Resume\n", 70}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

// Paused during the countdown, the game stays paused under the pause panel; the resume counts down
// from the start again.
TEST(GetReady, APauseDuringTheCountdownHoldsItAndTheResumeStartsItAgain) {
    testsupport::TempDir dir;
    std::string prefs = (dir.path() / "prefs.sqlite3").string();
    auto at = [&](int frame) { return (dir.path() / ("f" + std::to_string(frame) + ".json")).string(); };
    auto file = dir.write("run.txt", "10 click /Canvas/Hud/Pause\n20 click /Canvas/PausePanel/Card/Resume\n"
                                     "50 key Escape down\n51 key Escape up\n200 dump " +
                                         at(200) + "\n200 key Escape down\n201 key Escape up\n203 dump " +
                                         at(203) + "\n");
    ASSERT_EQ(testsupport::runGame({"--headless", "--scene", "Level Main", "--frames", "204", "--prefs",
                                    prefs, "--script", file.string()}),
              0);
    json paused = json::parse(testsupport::readFile(at(200)));
    EXPECT_EQ(paused["timeScale"], 0.0);
    EXPECT_TRUE(objectAt(paused, "/Canvas/PausePanel")["activeInHierarchy"].get<bool>());
    EXPECT_FALSE(objectAt(paused, "/Canvas/GetReady/Panel")["activeInHierarchy"].get<bool>());
    json resumed = json::parse(testsupport::readFile(at(203)));
    EXPECT_EQ(resumed["timeScale"], 0.0);
    EXPECT_EQ(fieldsOf(resumed, "/Canvas/GetReady/Panel/Count", "Text")["text"], "3");
}

} // namespace
