#include "app/AttractMode.h"
#include "engine/ads/AdConfig.h"
#include "engine/ads/AdService.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/Display.h"
#include "engine/scene/Assets.h"
#include "engine/scene/Engine.h"
#include "support/TestSupport.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <nlohmann/json.hpp>

using nlohmann::json;

namespace {

namespace fs = std::filesystem;

/// Frames of the menu left alone before the game plays itself: 30 seconds.
constexpr int kIdleFrames = 30 * 60;

/// One headless run of the real program with a script; `dump(frame)` asks for the state before that
/// frame runs.
struct Program {
    testsupport::TempDir dir;
    std::string prefs = (dir.path() / "prefs.sqlite3").string();
    std::string script;

    void add(int frame, const std::string& command) {
        script += std::to_string(frame) + " " + command + "\n";
    }
    std::string dumpPath(int frame) const {
        return (dir.path() / ("f" + std::to_string(frame) + ".json")).string();
    }
    void dump(int frame) { add(frame, "dump " + dumpPath(frame)); }
    int play(int frames, std::vector<std::string> extra = {}) {
        std::vector<std::string> args{"--headless",
                                      "--seed",
                                      "5",
                                      "--frames",
                                      std::to_string(frames),
                                      "--prefs",
                                      prefs,
                                      "--script",
                                      dir.write("s.txt", script).string()};
        args.insert(args.end(), extra.begin(), extra.end());
        return testsupport::runGame(args);
    }
    json at(int frame) const { return json::parse(testsupport::readFile(dumpPath(frame))); }
};

const json* find(const json& dump, const std::string& path) {
    for (const auto& o : dump["objects"])
        if (o["path"] == path) return &o;
    return nullptr;
}

bool bannerShown(const json& dump) {
    return find(dump, "/AttractBanner/Band/Label") != nullptr;
}

std::string text(const json& dump, const std::string& path) {
    const json* o = find(dump, path);
    if (!o) return "<no " + path + ">";
    for (const auto& c : (*o)["components"])
        if (c["type"] == "Text") return c["fields"]["text"];
    return "<no text on " + path + ">";
}

bool playing(const json& dump, const std::string& clip) {
    for (const auto& s : dump["sounds"])
        if (s["clip"] == clip) return s["playing"].get<bool>() && !s["paused"].get<bool>();
    return false;
}

/// The preferences file and whatever SQLite keeps beside it, by name, with their bytes (an empty
/// lock file an older version kept beside them is no part of what is saved).
std::map<std::string, std::string> storeFiles(const fs::path& dir) {
    std::map<std::string, std::string> all;
    for (const auto& f : fs::directory_iterator(dir))
        if (f.path().filename().string().starts_with("prefs.sqlite3") && f.path().extension() != ".lock")
            all[f.path().filename().string()] = testsupport::readFile(f.path());
    return all;
}

} // namespace

// Left alone from the start, the menu plays by itself once 30 seconds of frames have run (counted as the
// menu's own timers count them, in double precision, so 1/60 s frames reach it at the 1800th), not sooner. It
// opens the menu afresh and shows its banner from the next frame.
TEST(AttractMode, StartsWhenTheMenuHasBeenLeftAloneForThirtySeconds) {
    Program r;
    r.dump(kIdleFrames);
    r.dump(kIdleFrames + 3);
    ASSERT_EQ(r.play(kIdleFrames + 3), 0);
    json before = r.at(kIdleFrames);
    EXPECT_EQ(before["frame"], kIdleFrames - 1);
    EXPECT_FALSE(bannerShown(before));
    json after = r.at(kIdleFrames + 3);
    EXPECT_EQ(after["frame"], kIdleFrames + 2);
    EXPECT_EQ(after["scene"]["buildIndex"], 0) << "it starts from the menu, by its buttons";
    EXPECT_EQ(text(after, "/AttractBanner/Band/Label"), "Tap to play");
}

// Any input starts the count again. The player who touched the menu is there when its interstitial
// falls due at 30 seconds, so that ad shows (the game stands still under it for five seconds); the run
// starts once 30 seconds of the menu's frames have passed since the input.
TEST(AttractMode, EveryInputStartsTheCountAgain) {
    const std::vector<std::vector<std::string>> inputs = {
        {"tap 270 130"},                 // a tap on the title, which presses nothing
        {"key Z down", "key Z up"},      // a key
        {"move 300 200"},                // the mouse
        {"wheel 0 -1"},                  // the wheel
        {"joystick 1 0", "joystick 0 0"} // a gamepad's stick
    };
    const int ad = static_cast<int>(engine::AdService::kVideoSeconds * 60);
    for (const auto& input : inputs) {
        SCOPED_TRACE(input.front());
        Program r;
        int last = 0;
        for (std::size_t i = 0; i < input.size(); ++i)
            r.add(last = 600 + static_cast<int>(i), input[i]);
        const int before = last + kIdleFrames + ad - 10, after = last + kIdleFrames + ad + 10;
        r.dump(before);
        r.dump(after);
        ASSERT_EQ(r.play(after), 0);
        json early = r.at(before);
        EXPECT_LT(early["frame"].get<int>() - last, kIdleFrames);
        EXPECT_EQ(early["scene"]["buildIndex"], 0);
        EXPECT_FALSE(bannerShown(early));
        json late = r.at(after);
        EXPECT_TRUE(bannerShown(late));
    }
}

// The player walked away with the settings open: the run starts from the menu as it first opens.
TEST(AttractMode, StartsFromAFreshMenuWhateverWasLeftOpen) {
    Program r;
    r.add(60, "tap 482 57"); // the settings
    r.dump(100);
    r.dump(2600);
    ASSERT_EQ(r.play(2600), 0);
    EXPECT_TRUE((*find(r.at(100), "/Canvas/SettingsPanel"))["active"].get<bool>());
    json run = r.at(2600);
    EXPECT_EQ(run["scene"]["name"], "Level Main");
    EXPECT_TRUE(bannerShown(run));
}

// The input that ends the run does nothing else: the tap lands where the run's pause button and the
// menu's settings button both are, Escape would pause the run.
TEST(AttractMode, AnyInputReturnsToTheMenuAtOnceAndPressesNothingThere) {
    const int playingAt = kIdleFrames + 600; // ten seconds into the run, in the arena
    for (const char* input : {"tap 482 57", "key Escape down", "move 20 20", "wheel 0 1", "joystick 0 1"}) {
        SCOPED_TRACE(input);
        Program r;
        r.dump(playingAt);
        r.add(playingAt, input);
        r.dump(playingAt + 1);
        r.dump(playingAt + 30);
        ASSERT_EQ(r.play(playingAt + 30), 0);
        json run = r.at(playingAt);
        ASSERT_EQ(run["scene"]["name"], "Level Main");
        EXPECT_TRUE(bannerShown(run));
        json back = r.at(playingAt + 1);
        EXPECT_EQ(back["scene"]["buildIndex"], 0) << "the frame of the input was the run's last";
        EXPECT_FALSE(bannerShown(back));
        json later = r.at(playingAt + 30);
        EXPECT_EQ(later["scene"]["buildIndex"], 0);
        EXPECT_EQ(later["timeScale"], 1.0);
        EXPECT_FALSE((*find(later, "/Canvas/SettingsPanel"))["active"].get<bool>());
        EXPECT_FALSE(bannerShown(later));
    }
}

// The run plays on a copy in memory: a player with coins, a best score, the pivot-steered Helicopter
// and the arrows control finds all of it as it was, the run never wrote to the file, and the file is
// byte for byte what it was before the launch, as a launch that changes no value leaves it.
TEST(AttractMode, ThePlayersPreferencesFileIsByteIdenticalAfterARun) {
    const int end = kIdleFrames + 40 * 60;
    Program attract, untouched;
    for (Program* r : {&attract, &untouched}) {
        auto p = engine::Prefs::open(r->prefs);
        p->setInt("startMoneyGiven", 1);
        p->setInt("MusicEnabled", 1);
        p->setInt("SoundEnabled", 1);
        p->setInt("coin", 1200);
        p->setInt("highestScore", 7);
        p->setInt("HelicopterIsBought", 1);
        p->setString("selectedVehicle", "Helicopter");
        p->setString("SelectedController", "arrows");
    }
    ASSERT_TRUE(storeFiles(attract.dir.path()) == storeFiles(untouched.dir.path()));
    const auto original = storeFiles(attract.dir.path());

    attract.dump(end - 10);
    attract.add(end - 5, "tap 270 130");
    attract.dump(end);
    const std::string acks = (attract.dir.path() / "acks.txt").string();
    ASSERT_EQ(attract.play(end, {"--print-acknowledged-writes", acks}), 0);
    ASSERT_EQ(untouched.play(end, {"--attract", "0"}), 0);

    json run = attract.at(end - 10);
    ASSERT_EQ(run["scene"]["name"], "Level Main");
    const json* vehicle = find(run, "/Tank");
    EXPECT_NE(vehicle, nullptr) << "the autoplay drives the free Tank, not the pivot-steered Helicopter";
    EXPECT_GT(std::stoi(text(run, "/Canvas/Hud/Coins")), 1200) << "the run earned coins, in the copy";

    json menu = attract.at(end);
    EXPECT_EQ(text(menu, "/Canvas/MainPanel/Coins"), "1200");
    EXPECT_EQ(text(menu, "/Canvas/MainPanel/Best"), "Best : 7");
    EXPECT_NE(find(menu, "/Canvas/Vehicles/Content/HelicopterPanel/Select/VehicleSelected"), nullptr);

    EXPECT_EQ(testsupport::readFile(acks), "") << "nothing was written to the player's store";
    EXPECT_EQ(storeFiles(attract.dir.path()).size(), 1u) << "the file alone, its log folded back";
    EXPECT_TRUE(storeFiles(attract.dir.path()) == original) << "byte for byte as before the launch";
    EXPECT_TRUE(storeFiles(untouched.dir.path()) == original)
        << "a launch that changes nothing writes nothing";
}

// The menu's interstitial falls due on the very frame the run starts: the run wins. While an ad shows
// the game stands still, so a run with no ad has as many game frames as program frames; the same menu
// without the attract mode shows its ad and loses five seconds to it. The menu's music plays on under
// the run.
TEST(AttractMode, ShowsNoAdAndLeavesTheMusicToTheMenu) {
    const int end = kIdleFrames + 60 * 60;
    Program attract, control;
    for (Program* r : {&attract, &control}) {
        r->dump(kIdleFrames + 600);
        r->dump(end);
    }
    ASSERT_EQ(attract.play(end), 0);
    ASSERT_EQ(control.play(end, {"--attract", "0"}), 0);

    json run = attract.at(kIdleFrames + 600);
    EXPECT_EQ(run["scene"]["name"], "Level Main");
    EXPECT_TRUE(playing(run, "GameMusic"));
    EXPECT_FALSE(playing(run, "GameMusic2"));
    json last = attract.at(end);
    EXPECT_EQ(last["frame"], end - 1) << "not one frame stood still under an ad";
    EXPECT_TRUE(bannerShown(last));

    EXPECT_LT(control.at(end)["frame"].get<int>(), end - 1 - 4 * 60) << "the control did show its ad";
}

// A crash in the run: the rewarded continue is neither pressed nor shown, even with every ad loaded and
// ready; the run restarts and plays on.
TEST(AttractMode, ACrashInTheRunIsRestartedNeverContinued) {
    auto e = testsupport::makeEngine({testsupport::gameAssets(), testsupport::generatedAssets()}, 3);
    auto* attract = e->addSystem(std::make_unique<app::AttractMode>(30.0f, 3));
    auto* ads = e->addSystem(
        std::make_unique<engine::AdService>(*e, engine::AdConfig{"2468024", "1357913", true, ""}));
    e->addSystem(engine::Display::create(true, 540, 960));
    e->input().setScreenSize(540, 960);
    e->loadSceneNow("Main Menu");
    bool adShown = false;
    auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) {
            testsupport::runFrames(*e, 1);
            adShown = adShown || ads->showing();
            if (ads->showing()) ads->close();
        }
    };
    frames(kIdleFrames + 300);
    ASSERT_TRUE(attract->playing());
    ASSERT_EQ(e->sceneName(), "Level Main");
    engine::GameObject* vehicle = e->findWithTag("Player");
    e->instantiate(*e->assets().loadTemplate("enemies/Enemy"), vehicle->position(), 0.0f);
    frames(5);
    ASSERT_TRUE(e->findByPath("/Canvas/CrashPanel")->activeSelf()) << "crashed";
    EXPECT_TRUE(ads->isInitialized());
    frames(5 * 60);
    EXPECT_FALSE(adShown);
    EXPECT_FALSE(e->findByPath("/Canvas/CrashPanel")->activeSelf()) << "restarted";
    EXPECT_NE(e->findWithTag("Player"), nullptr);
    EXPECT_TRUE(attract->playing());
}

// The menu's interstitial falls due 30 seconds after the menu opens; the run, 30 seconds after the last
// input. A keyboard player's last key lifts in the menu's first frame, one frame after the ad's timer
// began: the ad would start a frame before the run, to an empty room. Whatever came before (a challenge
// level crashed and left by its Home button, four quick runs left from the pause panel), the run wins:
// no frame stands still under an ad, the menu's music plays on, and the run starts.
TEST(AttractMode, WinsTheRaceWithTheMenusAdWhateverCameBefore) {
    auto key = [](Program& r, int frame, const char* name) {
        r.add(frame, std::string("key ") + name + " down");
        r.add(frame + 1, std::string("key ") + name + " up");
    };
    struct Case {
        const char* what;
        std::function<int(Program&)> before; // returns the frame of the last input
        int crashedBy = 0;                   // a frame whose dump shows the crash panel
    };
    const Case cases[] = {
        {"a challenge crash, then Home",
         [&](Program& r) {
             engine::Prefs::open(r.prefs)->setInt("level", 2); // its group lies straight ahead
             key(r, 70, "Return");                             // PLAY
             r.add(90, "tap 385 867");                         // Challenge
             r.dump(400);
             key(r, 420, "Right"); // shows the focus, on Restart
             key(r, 424, "Right"); // Home
             key(r, 428, "Return");
             return 429;
         },
         400},
        {"four quick runs left from the pause panel",
         [&](Program& r) {
             int c = 60;
             for (int run = 0; run < 4; ++run, c += 240) {
                 key(r, c, "Return");      // PLAY
                 key(r, c + 10, "Return"); // Endless
                 key(r, c + 120, "Escape");
                 key(r, c + 130, "Down"); // shows the focus, on Resume
                 key(r, c + 140, "Down"); // Main menu
                 key(r, c + 150, "Return");
             }
             return c - 240 + 151;
         },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Program r;
        const int last = c.before(r);
        const int due = last + kIdleFrames, end = due + 300;
        r.dump(last + 10);
        r.dump(due - 5);
        r.dump(end);
        ASSERT_EQ(r.play(end), 0);
        EXPECT_EQ(r.at(last + 10)["scene"]["buildIndex"], 0) << "back in the menu by the last input";
        if (c.crashedBy) {
            json crashed = r.at(c.crashedBy);
            const json* panel = find(crashed, "/Canvas/CrashPanel");
            ASSERT_NE(panel, nullptr);
            EXPECT_TRUE((*panel)["activeInHierarchy"].get<bool>());
        }
        json idle = r.at(due - 5);
        EXPECT_EQ(idle["frame"], due - 6) << "the menu has not stood still under an ad";
        EXPECT_FALSE(bannerShown(idle));
        json run = r.at(end);
        EXPECT_EQ(run["frame"], end - 1) << "no frame stood still under an ad";
        EXPECT_TRUE(bannerShown(run));
        EXPECT_EQ(run["scene"]["name"], "Level Main");
        EXPECT_TRUE(playing(run, "GameMusic"));
    }
}
