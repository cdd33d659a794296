#include "app/Autoplay.h"
#include "engine/ads/AdConfig.h"
#include "engine/ads/AdService.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Counters.h"
#include "engine/debug/StateDump.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/Display.h"
#include "engine/replay/Recording.h"
#include "engine/replay/ReplayService.h"
#include "engine/scene/Engine.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

using nlohmann::json;

namespace {

namespace fs = std::filesystem;
using testsupport::readFile;
using testsupport::runGame;

/// Runs the program and captures what it printed on stderr.
int runCapturingErrors(std::vector<std::string> args, std::string& err) {
    testing::internal::CaptureStderr();
    const int code = runGame(std::move(args));
    err = testing::internal::GetCapturedStderr();
    return code;
}

/// A preferences file whose player steers by holding a finger on either half of the screen and has had
/// the starting coins.
std::string arrowsPrefs(const testsupport::TempDir& dir, const std::string& name = "prefs.sqlite3") {
    const std::string path = (dir.path() / name).string();
    auto store = engine::Prefs::open(path);
    store->setString("SelectedController", "arrows");
    store->setInt("startMoneyGiven", 1);
    return path;
}

const json* objectAt(const json& dump, const std::string& path) {
    for (const auto& o : dump["objects"])
        if (o["path"] == path) return &o;
    return nullptr;
}

const json* component(const json& dump, const std::string& path, const std::string& type) {
    if (const json* o = objectAt(dump, path))
        for (const auto& c : (*o)["components"])
            if (c["type"] == type) return &c["fields"];
    return nullptr;
}

/// The dump without what a run does not decide: the objects kept across scene loads (the menu's
/// music) and the sound sources.
json sceneOnly(json dump) {
    dump.erase("sounds");
    json objects = json::array();
    for (auto& o : dump["objects"])
        if (!o["path"].get<std::string>().starts_with("/Audio")) objects.push_back(o);
    dump["objects"] = objects;
    return dump;
}

engine::Recording readRecording(const fs::path& file) {
    return engine::Recording::fromFileBytes(readFile(file));
}

void writeRecording(const fs::path& file, const engine::Recording& r) {
    std::ofstream(file, std::ios::binary) << r.toBytes();
}

/// A scripted run, recorded.
struct Recorded {
    fs::path recording, dump;
};

Recorded record(const testsupport::TempDir& dir, const std::string& name, std::vector<std::string> args,
                const std::string& script) {
    Recorded r{dir.path() / (name + ".towsmash-replay"), dir.path() / (name + ".json")};
    args.insert(args.end(), {"--headless", "--script", dir.write(name + ".txt", script).string(), "--record",
                             r.recording.string(), "--dump", r.dump.string()});
    EXPECT_EQ(runGame(args), 0) << name;
    return r;
}

/// A run that sets a new best: the sweep arena's waves of one fall to a vehicle circling on the right
/// half until a chaser catches it, after a few of them.
int playABest(const testsupport::TempDir& dir, const std::string& prefs) {
    return runGame({"--headless", "--assets", (testsupport::fixtures() / "e2e").string(), "--scene", "Sweep",
                    "--seed", "5", "--frames", "1800", "--prefs", prefs, "--script",
                    dir.write("run.txt", "1 down 500 480\n").string()});
}

} // namespace

// Scripted runs recorded headless play back to the very same dump, byte for byte: an endless run with
// a continue after a rewarded video, and a challenge level continued after its time ran out.
TEST(Replay, ScriptedRunsPlayBackToTheSameDumpByteForByte) {
    struct Case {
        std::string name, scene, script, panel;
        int frames;
    };
    const std::vector<Case> cases = {
        // Circling on the right half until a chaser catches the vehicle (about frame 850), then the
        // video to continue, and on until the next crash.
        {"endless", "Level Main",
         "1 down 500 480\n1000 click /Canvas/CrashPanel/Continue\n1000 ad finished\n", "/Canvas/CrashPanel",
         2400},
        // The clock runs out at frame 3600; the video gives the full minute back.
        {"challenge", "Level 01", "1 down 500 480\n3700 click /Canvas/TimePanel/Continue\n3700 ad finished\n",
         "/Canvas/TimePanel", 4300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        const Recorded run = record(dir, c.name,
                                    {"--scene", c.scene, "--seed", "3", "--frames", std::to_string(c.frames),
                                     "--prefs", arrowsPrefs(dir)},
                                    c.script);
        const json played = json::parse(readFile(run.dump));
        const json* cont = component(played, c.panel + "/Continue", "Button");
        ASSERT_NE(cont, nullptr);
        EXPECT_FALSE((*cont)["interactable"].get<bool>()) << "the video was watched: the run went on";

        const fs::path again = dir.path() / "again.json";
        ASSERT_EQ(runGame({"--headless", "--replay", run.recording.string(), "--dump", again.string()}), 0);
        EXPECT_TRUE(readFile(again) == readFile(run.dump)) << "the dumps differ";
        EXPECT_LT(fs::file_size(run.recording), 2000u) << "a held finger is counts of frames";
    }
}

// Touches play back as they were played: a second thumb that takes the steering over and hands it
// back, and a finger held on the pause button and slid off it, which steers nothing while it is held
// (the interface claimed it when it went down, and a replay must know that on every frame after).
TEST(Replay, TouchesOnControlsAndASecondThumbPlayBackAlike) {
    testsupport::TempDir dir;
    const Recorded run =
        record(dir, "thumbs",
               {"--scene", "Level Main", "--seed", "3", "--frames", "600", "--prefs", arrowsPrefs(dir)},
               "1 touch 0 down 500 480\n60 touch 1 down 40 480\n200 touch 1 up\n"
               "250 touch 2 down 480 54\n262 touch 2 move 300 60\n300 touch 2 up\n");
    const fs::path again = dir.path() / "again.json";
    ASSERT_EQ(runGame({"--headless", "--replay", run.recording.string(), "--dump", again.string()}), 0);
    EXPECT_TRUE(readFile(again) == readFile(run.dump)) << "the dumps differ";
}

// A run started from the menu began beside the menu's music; its replay makes that first (the menu's
// first frame) and reaches the same scene, whatever music plays.
TEST(Replay, ARunStartedFromTheMenuPlaysBackFromTheMenusFirstFrame) {
    testsupport::TempDir dir;
    const Recorded run =
        record(dir, "menu", {"--seed", "4", "--frames", "1500", "--prefs", arrowsPrefs(dir)},
               "60 click /Canvas/Modes/Start\n90 click /Canvas/Modes/Endless\n200 down 40 480\n");
    const engine::Recording r = readRecording(run.recording);
    EXPECT_EQ(r.scene, "Level Main");
    EXPECT_EQ(r.kept, std::vector<std::string>{"Audio"});
    const fs::path again = dir.path() / "again.json";
    ASSERT_EQ(runGame({"--headless", "--replay", run.recording.string(), "--dump", again.string()}), 0);
    EXPECT_TRUE(sceneOnly(json::parse(readFile(again))) == sceneOnly(json::parse(readFile(run.dump))))
        << "the scene's part of the dumps differs";
}

// A replay that no longer goes as its run went (here: the random numbers it starts from changed) says
// at which frame it left the recorded run, and exits with 4; a damaged, cut-short, foreign or other
// version's file is refused with a message (exit 3) before anything plays.
TEST(Replay, OnesThatDivergeOrCannotBeReadAreNamedAsSuch) {
    testsupport::TempDir dir;
    const Recorded run =
        record(dir, "endless",
               {"--scene", "Level Main", "--seed", "3", "--frames", "600", "--prefs", arrowsPrefs(dir)},
               "1 down 500 480\n");
    engine::Recording changed = readRecording(run.recording);
    changed.start.random[0] ^= 1;
    const fs::path diverging = dir.path() / "diverging.towsmash-replay";
    writeRecording(diverging, changed);
    std::string err;
    EXPECT_EQ(runCapturingErrors({"--headless", "--replay", diverging.string()}, err), 4);
    EXPECT_NE(err.find(diverging.string() + ": this replay diverged at frame 120"), std::string::npos) << err;

    const std::string bytes = readFile(run.recording);
    engine::Recording older = readRecording(run.recording);
    older.version = "0.0.9";
    std::string flipped = bytes;
    flipped[bytes.size() / 2] = static_cast<char>(flipped[bytes.size() / 2] ^ 4);
    const std::vector<std::pair<std::string, std::string>> refused = {
        {bytes.substr(0, bytes.size() / 3), "this replay is damaged or cut short"},
        {flipped, "this replay is damaged or cut short"},
        {"{\"format\": 1, \"objects\": []}", "the link holds a character that no replay link has"},
        {older.toBytes(),
         "this replay was made by another version (0.0.9); this is " + engine::Recording::thisVersion()},
        {"", "it is empty"},
    };
    for (const auto& [content, message] : refused) {
        const fs::path file = dir.write("bad.towsmash-replay", content);
        EXPECT_EQ(runCapturingErrors({"--headless", "--replay", file.string()}, err), 3) << message;
        EXPECT_NE(err.find(file.string() + ": " + message), std::string::npos) << err;
    }
    // Given to watch, the same file is said to be refused, and the game plays on from the menu.
    const fs::path file = dir.write("old.towsmash-replay", older.toBytes());
    const fs::path menu = dir.path() / "menu.json";
    EXPECT_EQ(
        runCapturingErrors(
            {"--headless", file.string(), "--frames", "30", "--prefs", "", "--dump", menu.string()}, err),
        0);
    EXPECT_NE(err.find("this replay was made by another version"), std::string::npos) << err;
    const json shown = json::parse(readFile(menu));
    EXPECT_EQ(shown["scene"]["name"], "Main Menu");
    const json* notice = component(shown, "/ReplayNotice/Band/Label", "Text");
    ASSERT_NE(notice, nullptr) << "the player is told on the screen";
    std::string told = (*notice)["text"];
    std::replace(told.begin(), told.end(), '\n', ' ');
    EXPECT_EQ(told.substr(0, 41), "This replay was made by another version (") << told;
}

// "Watch again" on the crash panel plays the run from its start and comes back to the panel exactly
// as it was: the program then goes on as if the replay had never been, dump for dump.
TEST(Replay, WatchAgainComesBackToTheRunExactlyAsItWas) {
    testsupport::TempDir dir;
    const std::string plain = arrowsPrefs(dir, "plain.sqlite3");
    const std::string watched = arrowsPrefs(dir, "watched.sqlite3");
    // The chaser catches the vehicle at about frame 850; the panel is up by 1000. The click before
    // frame 1001 watches frames 1 to 1000 again in program frames 1001 to 2000.
    const fs::path a = dir.path() / "plain.json", b = dir.path() / "watched.json";
    ASSERT_EQ(
        runGame({"--headless", "--scene", "Level Main", "--seed", "3", "--frames", "1200", "--prefs", plain,
                 "--script", dir.write("a.txt", "1 down 500 480\n1200 dump " + a.string() + "\n").string()}),
        0);
    ASSERT_EQ(
        runGame({"--headless", "--scene", "Level Main", "--seed", "3", "--frames", "2200", "--prefs", watched,
                 "--script",
                 dir.write("b.txt", "1 down 500 480\n1001 click /Canvas/CrashPanel/WatchAgain\n1500 dump " +
                                        (dir.path() / "during.json").string() + "\n2200 dump " + b.string() +
                                        "\n")
                     .string()}),
        0);
    const json during = json::parse(readFile(dir.path() / "during.json"));
    EXPECT_EQ(during["frame"], 499) << "half way through the replay";
    EXPECT_NE(objectAt(during, "/ReplayViewer/Strip/Track"), nullptr) << "with its controls";
    EXPECT_TRUE(readFile(a) == readFile(b)) << "the dumps differ";
}

// Watching a replay file with its controls: a tap on the bar near its end goes there fast, one near
// its start plays it again from the start and goes fast to that moment; played on to its end it still
// reaches the state its run recorded, then the menu comes back.
TEST(Replay, TheBarGoesAheadAndBackAndTheReplayStillReachesItsEnd) {
    testsupport::TempDir dir;
    const fs::path file = fs::path(TOWSMASH_TEST_REPLAYS) / "endless-continue.towsmash-replay";
    const fs::path ahead = dir.path() / "ahead.json", back = dir.path() / "back.json",
                   end = dir.path() / "end.json";
    // The bar spans the strip between its buttons: at 540 x 960, x from 135 to 405 at y 917.
    const std::string script = "100 tap 400 917\n110 dump " + ahead.string() +
                               "\n120 tap 140 917\n130 dump " + back.string() + "\n3500 dump " +
                               end.string() + "\n";
    std::string err;
    ASSERT_EQ(runCapturingErrors({"--headless", file.string(), "--prefs", "", "--frames", "3500", "--script",
                                  dir.write("bar.txt", script).string()},
                                 err),
              0);
    EXPECT_EQ(err.find("diverged"), std::string::npos) << err;
    const int frames = static_cast<int>(readRecording(file).frameCount);
    const json a = json::parse(readFile(ahead)), b = json::parse(readFile(back));
    EXPECT_EQ(a["scene"]["name"], "Level Main");
    EXPECT_GE(a["frame"].get<int>(), frames * 9 / 10) << "gone ahead to near its end";
    EXPECT_EQ(b["scene"]["name"], "Level Main");
    EXPECT_LE(b["frame"].get<int>(), frames / 10 + 20) << "back near its start";
    EXPECT_EQ(json::parse(readFile(end))["scene"]["name"], "Main Menu");
}

// The crash that sets a new best keeps the run beside the best score; the menu's "Watch" plays it and
// brings the menu back, and nothing of the replay is saved: every write acknowledged comes before it.
TEST(Replay, TheBestRunIsKeptAndWatchingItFromTheMenuSavesNothing) {
    testsupport::TempDir dir;
    const std::string prefs = arrowsPrefs(dir);
    const std::string e2e = (testsupport::fixtures() / "e2e").string();
    ASSERT_EQ(playABest(dir, prefs), 0);
    std::string kept;
    int best = 0, coins = 0;
    {
        auto store = engine::Prefs::open(prefs);
        kept = store->getString("highestScoreReplay", "");
        best = store->getInt("highestScore", 0);
        coins = store->getInt("coin", 0);
    }
    ASSERT_GE(best, 3);
    ASSERT_TRUE(engine::Recording::looksLikeText(kept));
    const engine::Recording run = engine::Recording::fromText(kept);
    EXPECT_EQ(run.scene, "Sweep");
    EXPECT_TRUE(run.finalHash.has_value()) << "kept a moment after the crash, with the state then";
    for (const auto& [key, value] : run.prefs)
        EXPECT_NE(key, "highestScoreReplay") << "no recording in a recording";

    const fs::path before = dir.path() / "before.json", during = dir.path() / "during.json";
    const fs::path after = dir.path() / "after.json";
    const fs::path acks = dir.path() / "acks.txt";
    ASSERT_EQ(
        runGame({"--headless", "--assets", e2e, "--seed", "9", "--frames", "2000", "--prefs", prefs,
                 "--print-acknowledged-writes", acks.string(), "--script",
                 dir.write("watch.txt", "50 dump " + before.string() + "\n60 click /Canvas/WatchBest\n" +
                                            std::to_string(60 + run.frameCount / 2) + " dump " +
                                            during.string() + "\n2000 dump " + after.string() + "\n")
                     .string()}),
        0);
    EXPECT_EQ(json::parse(readFile(during))["scene"]["name"], "Sweep") << "the best run plays";
    const json back = json::parse(readFile(after));
    EXPECT_EQ(back["scene"]["name"], "Main Menu");
    EXPECT_EQ(back["counters"], json::parse(readFile(before))["counters"])
        << "the player's own counters are back";
    auto store = engine::Prefs::open(prefs);
    EXPECT_EQ(store->getInt("highestScore", 0), best);
    EXPECT_EQ(store->getInt("coin", 0), coins) << "the replay's smashes paid nothing";
    EXPECT_EQ(store->getString("highestScoreReplay", ""), kept);
    // Not one write reached the file while the program ran.
    EXPECT_EQ(testsupport::parseAcknowledgedWrites(readFile(acks)).size(), 0u) << readFile(acks);
}

// A kept best run that is damaged, or another version's, is left as it is with a warning: the menu
// shows no Watch, the idle menu plays the autoplay, and nothing crashes or is lost.
TEST(Replay, AKeptBestRunThatCannotBePlayedIsLeftAloneWithAWarning) {
    testsupport::TempDir dir;
    const std::string prefs = arrowsPrefs(dir);
    engine::Recording other =
        readRecording(fs::path(TOWSMASH_TEST_REPLAYS) / "endless-continue.towsmash-replay");
    other.version = "0.0.9";
    std::string damaged = other.toText();
    damaged[damaged.size() / 2] = damaged[damaged.size() / 2] == 'A' ? 'B' : 'A';
    for (const std::string& kept : {other.toText(), damaged}) {
        engine::Prefs::open(prefs)->setString("highestScoreReplay", kept);
        const fs::path menu = dir.path() / "menu.json", idle = dir.path() / "idle.json";
        std::string err;
        ASSERT_EQ(
            runCapturingErrors({"--headless", "--prefs", prefs, "--attract", "1", "--frames", "200",
                                "--script", dir.write("s.txt", "30 dump " + menu.string() + "\n").string(),
                                "--dump", idle.string()},
                               err),
            0);
        EXPECT_NE(err.find("the run kept under \"highestScoreReplay\" cannot be played"), std::string::npos)
            << err;
        const json shown = json::parse(readFile(menu));
        const json* watch = objectAt(shown, "/Canvas/WatchBest");
        ASSERT_NE(watch, nullptr);
        EXPECT_FALSE((*watch)["active"].get<bool>());
        EXPECT_EQ(json::parse(readFile(idle))["scene"]["name"], "Level Main")
            << "the idle menu plays the autoplay";
        EXPECT_EQ(engine::Prefs::open(prefs)->getString("highestScoreReplay", ""), kept);
    }
}

// With a best run kept, the idle menu's attract mode plays it (not the autoplay); a tap brings the menu
// back with the player's state as it was.
TEST(Replay, TheIdleMenuPlaysTheBestRun) {
    testsupport::TempDir dir;
    const std::string prefs = arrowsPrefs(dir);
    const std::string e2e = (testsupport::fixtures() / "e2e").string();
    ASSERT_EQ(playABest(dir, prefs), 0);
    const fs::path playing = dir.path() / "playing.json", back = dir.path() / "back.json";
    // Three seconds of an untouched menu; the tap's menu is left alone for less than that.
    ASSERT_EQ(runGame({"--headless", "--assets", e2e, "--attract", "3", "--frames", "500", "--prefs", prefs,
                       "--script",
                       dir.write("idle.txt", "300 dump " + playing.string() + "\n400 tap 270 130\n500 dump " +
                                                 back.string() + "\n")
                           .string()}),
              0);
    const json p = json::parse(readFile(playing));
    EXPECT_EQ(p["scene"]["name"], "Sweep");
    EXPECT_NE(objectAt(p, "/AttractBanner/Band/Label"), nullptr) << "behind its banner";
    EXPECT_EQ(objectAt(p, "/ReplayViewer"), nullptr) << "without the replay's controls";
    EXPECT_EQ(json::parse(readFile(back))["scene"]["name"], "Main Menu");
}

// Recording every frame changes nothing of the play: ten minutes of the seeded autoplay come out the
// same, dump for dump, with the program's replays plugged in and without them.
TEST(Replay, RecordingChangesNothingOfThePlay) {
    std::string dumps[2];
    for (int withReplays = 0; withReplays < 2; ++withReplays) {
        // The run counters are the process's: both runs start them from nothing, as a program does.
        engine::Counters::forEach([](const std::string&, engine::Counters::Value v) {
            if (auto* i = std::get_if<int*>(&v))
                **i = 0;
            else
                *std::get<float*>(v) = 0.0f;
        });
        auto e = testsupport::makeEngine({testsupport::gameAssets(), testsupport::generatedAssets()}, 7);
        e->addSystem(std::make_unique<app::Autoplay>(7u));
        if (withReplays) e->addSystem(std::make_unique<engine::ReplayService>(*e));
        e->addSystem(engine::Display::create(true, 540, 960));
        e->addSystem(engine::AudioSystem::create(engine::AudioSystem::Mode::Silent));
        e->addSystem(std::make_unique<engine::AdService>(
            *e, engine::AdConfig::load(engine::AdConfig::locate(testsupport::gameAssets()))));
        e->loadSceneNow("Level Main");
        testsupport::runFrames(*e, 36000);
        dumps[withReplays] = engine::StateDump::toJson(*e);
        if (withReplays) {
            auto run = e->system<engine::ReplayService>()->currentRun(true);
            ASSERT_TRUE(run.has_value());
            EXPECT_GT(run->frameCount, 0);
        }
    }
    EXPECT_TRUE(dumps[0] == dumps[1]) << "the dumps differ";
}
