#include "support/Db.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <climits>
#include <string>
#include <vector>

// The store in the real program, headless at 540 x 960, by script: what a player's presses charge,
// and what edited or damaged saved values can make of them.

namespace {

using nlohmann::json;

/// A player's preferences file with the values given (the store's starting coins already granted).
struct Player {
    testsupport::TempDir dir;
    std::string prefs = (dir.path() / "prefs.sqlite3").string();

    explicit Player(const std::vector<std::pair<std::string, long long>>& values) {
        testsupport::Db db(prefs);
        db.exec("CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, value NOT NULL);"
                "INSERT INTO prefs VALUES('startMoneyGiven', 1)");
        for (const auto& [key, value] : values)
            db.exec("INSERT INTO prefs VALUES('" + key + "', " + std::to_string(value) + ")");
    }
    /// Runs the script from the main menu (or `args` instead of the menu's start) for `frames` frames.
    int play(const std::string& script, int frames, std::vector<std::string> args = {}) {
        auto file = dir.write("run.txt", script);
        args.insert(args.end(), {"--headless", "--frames", std::to_string(frames), "--seed", "1", "--prefs",
                                 prefs, "--script", file.string()});
        return testsupport::runGame(args);
    }
    std::string stored(const std::string& key) {
        return testsupport::Db(prefs).one("SELECT value FROM prefs WHERE key='" + key + "'");
    }
    std::string dumpPath() const { return (dir.path() / "end.json").string(); }
};

const json& fieldsOf(const json& dump, const std::string& path, const std::string& type) {
    for (const auto& o : dump["objects"])
        if (o["path"] == path)
            for (const auto& c : o["components"])
                if (c["type"] == type) return c["fields"];
    throw std::runtime_error("no " + type + " on " + path);
}

// The vehicles' next arrow, then the Helicopter's buy button (500 coins) where the view shows it, and
// the keys that take the focus there from PLAY.
const std::string kToHelicopter = "60 tap 446 377\n";
const std::string kFocusOnItsBuyButton = "100 key Up down\n101 key Up up\n110 key Up down\n111 key Up up\n"
                                         "120 key Up down\n121 key Up up\n";

} // namespace

// However a frame brings two presses of a Buy button, they are one purchase: two clicks in one frame,
// or the finger lifted from it while Enter presses it as the focus. Both charged twice (5,000 coins
// became 4,000 for one Helicopter).
TEST(Store, OneFramesPressesOfABuyButtonChargeOnce) {
    struct Case {
        const char* what;
        std::string script;
    };
    const Case cases[] = {
        {"two clicks in one frame",
         kToHelicopter + "100 click HelicopterBuyButton\n100 click HelicopterBuyButton\n"},
        {"a release and Enter in one frame",
         kToHelicopter + kFocusOnItsBuyButton +
             "130 down 270 482\n134 up\n134 key Return down\n135 key Return up\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Player player({{"coin", 5000}});
        ASSERT_EQ(player.play(c.script, 160), 0);
        EXPECT_EQ(player.stored("HelicopterIsBought"), "1");
        EXPECT_EQ(player.stored("coin"), "4500");
    }
}

// Saved values edited or damaged to what play never makes. A stored ball size of -100,000 priced the
// size step at minus a million, so three taps turned 100 coins into 2,999,800; coins at the top of an
// int wrapped round to minus two billion at the next smash; a challenge level past the last made the
// build index overflow (UBSan). Each is held where it is read: the store sells from the size it would
// sell, coins stay at the top, and the menu says there is no such level.
TEST(Store, NoStoredValueIsTrusted) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, long long>> values;
        std::string script;
        int frames;
        std::vector<std::string> args;
        std::vector<std::pair<std::string, std::string>> expected;
        const char* sizeLabel; // in the menu at the end; null: the run ends elsewhere
        const char* says;      // in the error stream, or ""
    };
    const std::string sizeTaps = "60 tap 390 767\n70 tap 390 767\n80 tap 390 767\n";
    const std::vector<std::string> endless{"--scene", "Level Main", "--autoplay"};
    const Case cases[] = {
        {"a size of -100,000 and three taps on the size button",
         {{"coin", 100}, {"circleSize", -100000}},
         sizeTaps,
         100,
         {},
         {{"coin", "0"}, {"circleSize", "20"}},
         "Size : 20",
         ""},
        {"a size of two billion: the largest is bought already",
         {{"coin", 10000}, {"circleSize", 2000000000}},
         sizeTaps,
         100,
         {},
         {{"coin", "10000"}, {"circleSize", "2000000000"}},
         "Reached Max Size",
         ""},
        {"coins at the top of an int through an endless run",
         {{"coin", INT_MAX}},
         "",
         600,
         endless,
         {{"coin", std::to_string(INT_MAX)}},
         nullptr,
         ""},
        {"coins just below the top",
         {{"coin", INT_MAX - 1}},
         "",
         600,
         endless,
         {{"coin", std::to_string(INT_MAX)}},
         nullptr,
         ""},
        {"a challenge level at the top of an int",
         {{"coin", 300}, {"level", INT_MAX}},
         "70 tap 270 867\n90 tap 385 867\n",
         200,
         {},
         {{"level", std::to_string(INT_MAX)}},
         "Size : 10",
         "challenge level 2147483647 has no scene"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Player player(c.values);
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--dump", player.dumpPath()});
        testing::internal::CaptureStderr();
        const int code = player.play(c.script, c.frames, args);
        const std::string err = testing::internal::GetCapturedStderr();
        ASSERT_EQ(code, 0) << err;
        for (const auto& [key, value] : c.expected)
            EXPECT_EQ(player.stored(key), value) << key;
        EXPECT_NE(err.find(c.says), std::string::npos) << err;
        const json end = json::parse(testsupport::readFile(player.dumpPath()));
        if (!c.sizeLabel) {
            EXPECT_GE(end["counters"]["EnemyWaveController.highScore"].get<int>(), 3) << "the run smashed";
            continue;
        }
        EXPECT_EQ(end["scene"]["name"], "Main Menu");
        EXPECT_EQ(fieldsOf(end, "/Canvas/MainPanel/Size", "Text")["text"], c.sizeLabel);
    }
}
