#include "engine/prefs/Prefs.h"
#include "support/AdTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

// Challenge levels played through the real program, headless, by script.

namespace {

using nlohmann::json;

const json& objectAt(const json& dump, const std::string& path) {
    for (const auto& o : dump["objects"])
        if (o["path"] == path) return o;
    throw std::runtime_error("no object " + path);
}

const json& fields(const json& dump, const std::string& path, const std::string& type) {
    for (const auto& c : objectAt(dump, path)["components"])
        if (c["type"] == type) return c["fields"];
    throw std::runtime_error("no " + type + " on " + path);
}

bool shown(const json& dump, const std::string& path) {
    return objectAt(dump, path)["activeInHierarchy"].get<bool>();
}

/// A player at challenge level 1 with 300 coins, in the controller scheme given.
struct ChallengeRun {
    testsupport::TempDir dir;
    adtest::ScopedEnv env;
    std::string prefs = (dir.path() / "prefs.sqlite3").string();

    explicit ChallengeRun(const std::string& controller) {
        adtest::clearAdEnv(env);
        env.set("TOWSMASH_AD_CONFIG", dir.write("ads.json", adtest::adConfigJson()).string());
        auto p = engine::Prefs::open(prefs);
        p->setInt("isChallange", 1);
        p->setInt("level", 1);
        p->setInt("coin", 300);
        p->setString("SelectedController", controller);
    }
    std::string at(int frame) const {
        return (dir.path() / ("f" + std::to_string(frame) + ".json")).string();
    }
    /// Plays `frames` frames of the script from `scene`, or from the main menu when it is empty.
    int play(const std::string& scene, int frames, const std::string& script) {
        auto file = dir.write("run.txt", script);
        std::vector<std::string> args{"--headless", "--frames", std::to_string(frames),
                                      "--seed",     "1",        "--prefs",
                                      prefs,        "--script", file.string()};
        if (!scene.empty()) args.insert(args.end(), {"--scene", scene});
        return testsupport::runGame(args);
    }
    json dump(int frame) const { return json::parse(testsupport::readFile(at(frame))); }
    int stored(const char* key) const { return engine::Prefs::open(prefs)->getInt(key, -1); }
};

} // namespace

// From the menu by its buttons: PLAY, then the challenge button, whose cover loads the stored level 01
// on frame 124. Level 01's group lies ahead and to the right of the start. In the arrows scheme a
// finger on the right half turns right and one on the left half turns left: up, a quarter turn right,
// then two long loops to the left with a straight stretch between them swing the ball through all five.
TEST(ChallengeRun, Level01StartedFromTheMenuIsWonByHandAndTheNextLevelButtonLoadsLevel02) {
    ChallengeRun run("arrows");
    engine::Prefs::open(run.prefs)->setInt("isChallange", 0); // the menu's button stores the mode
    std::string s = "70 tap 270 867\n90 tap 385 867\n130 dump " + run.at(130) + "\n";
    // Level 01's frames, counted from its first; the dumps are named by them.
    const int before = 123;
    auto inLevel = [&](int frame) { return std::to_string(before + frame); };
    s += inLevel(63) + " down 440 480\n" + inLevel(90) + " up\n" + inLevel(100) + " down 100 480\n" +
         inLevel(460) + " up\n";
    s += inLevel(500) + " down 100 480\n" + inLevel(980) + " up\n";
    s += inLevel(1000) + " dump " + run.at(1000) + "\n";
    // The panel has slid in by now; the next-level button is tapped where it shows.
    s += inLevel(1060) + " tap 270 490\n" + inLevel(1064) + " dump " + run.at(1064) + "\n";
    ASSERT_EQ(run.play("", before + 1065, s), 0);

    json started = run.dump(130);
    EXPECT_EQ(started["scene"]["name"], "Level 01");
    EXPECT_EQ(fields(started, "/Canvas/Hud/Level", "Text")["text"], "Level : 01");

    json won = run.dump(1000);
    EXPECT_EQ(won["counters"]["EnemyController.enemiesKilled"], 5.0);
    EXPECT_TRUE(shown(won, "/Canvas/LevelWonPanel"));
    EXPECT_FALSE(shown(won, "/Canvas/CrashPanel"));
    EXPECT_FALSE(shown(won, "/Canvas/TimePanel"));
    EXPECT_EQ(fields(won, "/Canvas/Hud/Coins", "Text")["text"], std::to_string(300 + 5 * 3 + 500));

    json next = run.dump(1064);
    EXPECT_EQ(next["scene"]["name"], "Level 02");
    EXPECT_EQ(next["scene"]["buildIndex"], 3);
    EXPECT_EQ(fields(next, "/Canvas/Hud/Level", "Text")["text"], "Level : 02");
    EXPECT_EQ(run.stored("level"), 2);
    EXPECT_EQ(run.stored("isChallange"), 1);
    EXPECT_EQ(run.stored("coin"), 300 + 5 * 3 + 500) << "five smashes and the level's bonus, once";
}

// With no hand on the controls the vehicle runs along the arena's edge, clear of Level 01's group,
// until the clock runs out; a watched video then gives it the whole minute back, once.
TEST(ChallengeRun, TimeUpThenAWatchedVideoGivesTheWholeLimitBackOnce) {
    ChallengeRun run("joystick");
    std::string s = "3580 dump " + run.at(3580) + "\n";
    s += "3600 click /Canvas/TimePanel/Continue\n3600 ad finished\n3602 dump " + run.at(3602) + "\n";
    ASSERT_EQ(run.play("Level 01", 3603, s), 0);

    json up = run.dump(3580);
    EXPECT_LT(up["counters"]["MyTime.timeLeft"].get<double>(), 0.5);
    EXPECT_TRUE(shown(up, "/Canvas/TimePanel"));
    EXPECT_EQ(fields(up, "/Canvas/Hud/Time", "Text")["text"], "0");
    EXPECT_TRUE(fields(up, "/Canvas/TimePanel/Continue", "Button")["interactable"].get<bool>());

    json continued = run.dump(3602);
    EXPECT_NEAR(continued["counters"]["MyTime.timeLeft"].get<double>(), 60.0, 0.05);
    EXPECT_FALSE(fields(continued, "/Clock", "MyTime")["gameStoped"].get<bool>());
    EXPECT_FALSE(shown(continued, "/Canvas/TimePanel"));
    EXPECT_FALSE(fields(continued, "/Canvas/TimePanel/Continue", "Button")["interactable"].get<bool>())
        << "one continue per start of the level";
    EXPECT_EQ(fields(continued, "/Canvas/Hud/Time", "Text")["text"], "60");
    EXPECT_EQ(run.stored("level"), 1);
}

// Started from the command line a level plays in its own mode, as from the menu; the place on the
// ladder stays where it was.
TEST(ChallengeRun, ALevelStartedByNamePlaysInItsOwnModeAndLeavesTheLadderAlone) {
    ChallengeRun run("joystick");
    {
        auto p = engine::Prefs::open(run.prefs);
        p->setInt("isChallange", 0);
        p->setInt("level", 12);
    }
    ASSERT_EQ(run.play("Level 05", 3, "2 dump " + run.at(2) + "\n"), 0);
    EXPECT_EQ(fields(run.dump(2), "/Canvas/Hud/Level", "Text")["text"], "Level : 05");
    EXPECT_EQ(run.stored("isChallange"), 1);
    EXPECT_EQ(run.stored("level"), 12);

    ASSERT_EQ(run.play("Level Main", 3, ""), 0);
    EXPECT_EQ(run.stored("isChallange"), 0);
}

// Level 01 in the joystick scheme: a tenth of a second of the right arrow key turns the vehicle into
// the group ahead, and the crash panel is up before frame 160. Behind it the clock stands where the
// run ended, and the joystick's knob takes neither the arrow keys (they move the panel's focus) nor a
// finger dragging it.
TEST(ChallengeRun, BehindTheCrashPanelTheClockStandsAndTheJoystickKnobStaysStill) {
    ChallengeRun run("joystick");
    std::string s = "63 key Right down\n73 key Right up\n200 dump " + run.at(200) +
                    "\n200 key Left down\n230 down 105 855\n232 move 40 855\n240 dump " + run.at(240) +
                    "\n400 dump " + run.at(400) + "\n";
    ASSERT_EQ(run.play("Level 01", 401, s), 0);
    json crashed = run.dump(200);
    ASSERT_TRUE(shown(crashed, "/Canvas/CrashPanel"));
    json later = run.dump(400);
    EXPECT_EQ(later["counters"]["MyTime.timeLeft"], crashed["counters"]["MyTime.timeLeft"]);
    EXPECT_EQ(fields(later, "/Canvas/Hud/Time", "Text")["text"],
              fields(crashed, "/Canvas/Hud/Time", "Text")["text"]);
    EXPECT_GT(later["counters"]["MyTime.timeLeft"].get<double>(), 55.0) << "not run down to 0";

    json dragged = run.dump(240);
    const json& knob = fields(dragged, "/Canvas/Joystick", "Joystick");
    EXPECT_EQ(knob["stick"], json::array({0.0, 0.0})) << "the held arrow key";
    EXPECT_FALSE(knob["dragging"].get<bool>()) << "the finger on the knob";
}

// A player at level 10 plays level 03 again (by name) and wins it: the won panel's next-level button,
// pressed by the autoplay as a finger would, loads level 04, the level after the one just played, not the
// furthest reached; the place on the ladder stays at 10.
TEST(ChallengeRun, NextAfterAnEarlierLevelLoadsTheLevelAfterIt) {
    ChallengeRun run("joystick");
    engine::Prefs::open(run.prefs)->setInt("level", 10);
    std::string s;
    for (int frame = 30; frame <= 1800; frame += 30)
        s += std::to_string(frame) + " dump " + run.at(frame) + "\n";
    auto file = run.dir.write("run.txt", s);
    ASSERT_EQ(testsupport::runGame({"--headless", "--frames", "1800", "--seed", "1", "--prefs", run.prefs,
                                    "--script", file.string(), "--scene", "Level 03", "--autoplay"}),
              0);
    std::string next;
    bool won = false;
    for (int frame = 30; frame <= 1800 && next.empty(); frame += 30) {
        json d = run.dump(frame);
        if (d["scene"]["name"] == "Level 03")
            won = won || shown(d, "/Canvas/LevelWonPanel");
        else
            next = d["scene"]["name"];
    }
    EXPECT_TRUE(won) << "level 03 was won first";
    EXPECT_EQ(next, "Level 04");
    EXPECT_EQ(run.stored("level"), 10);
}

// Level 02's group lies straight ahead, and with no hand on the controls the vehicle drives into it. For
// a moment after the crash the vehicle's last frame stays drawn where it was hit, beside what hit it,
// and the camera holds still; then the wreck goes and the camera pulls back over the arena.
TEST(ChallengeRun, TheCrashShowsWhatHitTheVehicleBeforeTheCameraPullsBack) {
    ChallengeRun run("joystick");
    std::string s;
    for (int frame = 150; frame <= 300; ++frame)
        s += std::to_string(frame) + " dump " + run.at(frame) + "\n";
    ASSERT_EQ(run.play("Level 02", 300, s), 0);
    auto vehicleShown = [](const json& d) {
        for (const auto& o : d["objects"])
            if (o["tag"] == "Player")
                for (const auto& c : o["components"])
                    if (c["type"] == "SpriteRenderer") return c["enabled"].get<bool>();
        return false;
    };
    auto zoom = [](const json& d) {
        return fields(d, "/Main Camera", "Camera")["orthographicSize"].get<double>();
    };
    int crash = 0;
    for (int frame = 150; frame <= 300 && !crash; ++frame)
        if (!vehicleShown(run.dump(frame))) crash = frame;
    ASSERT_GT(crash, 150) << "crashed within the frames looked at";
    json before = run.dump(crash - 1);
    json moment = run.dump(crash + 18); // 0.3 s on
    const json& wreck = objectAt(moment, "/Wreck");
    bool drawn = false;
    for (const auto& c : wreck["components"])
        drawn = drawn || (c["type"] == "SpriteRenderer" && c["enabled"].get<bool>());
    EXPECT_TRUE(drawn) << "the vehicle's last frame is drawn";
    for (const auto& o : before["objects"])
        if (o["tag"] == "Player") {
            EXPECT_NEAR(wreck["position"][0].get<double>(), o["position"][0].get<double>(), 0.2);
            EXPECT_NEAR(wreck["position"][1].get<double>(), o["position"][1].get<double>(), 0.2);
        }
    EXPECT_EQ(zoom(moment), zoom(before)) << "the camera holds still";
    json later = run.dump(crash + 60);
    EXPECT_THROW(objectAt(later, "/Wreck"), std::runtime_error) << "the wreck has gone";
    EXPECT_GT(zoom(later), zoom(before) + 5.0) << "and the camera pulls back";
}
