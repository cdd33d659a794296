#include "game/screens/PauseMenu.h"
#include "engine/prefs/Prefs.h"
#include "engine/scene/Engine.h"
#include "game/audio/AudioManager.h"
#include "game/screens/GetReady.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace game;

namespace {

using nlohmann::json;

/// The small level of tests/fixtures/ads in play: the level music on, the menu music paused.
struct Paused {
    // Initialised before the constructor body runs, which stores its preferences through this
    // engine.
    std::unique_ptr<engine::Engine> e = testsupport::makeEngine(
        {testsupport::fixtures() / "ads", testsupport::gameAssets(), testsupport::generatedAssets()});
    PauseMenu* menu = nullptr;

    // The switches are stored before the load. The music is then set by hand, whatever the
    // switches say, so all four combinations begin with GameMusic paused and GameMusic2 playing at
    // 0.5.
    Paused(int music, int sound) {
        e->prefs().setInt("MusicEnabled", music);
        e->prefs().setInt("SoundEnabled", sound);
        e->loadSceneNow("Level");
        testsupport::runFrames(*e, 1);
        menu = e->findComponent<PauseMenu>();
        source("GameMusic").pause();
        source("GameMusic2").play();
        source("GameMusic2").volume = 0.5f;
    }
    // Looks the manager up on every call instead of keeping a pointer, so it can also be used
    // after the main menu has loaded.
    engine::AudioSource& source(const char* name) {
        for (const Sound& s : e->findComponent<AudioManager>()->sounds)
            if (s.name == name) return *s.source;
        throw std::runtime_error(std::string("no sound ") + name);
    }
    bool panelShown() { return e->findByPath("/Canvas/PausePanel")->activeSelf(); }
    // Runs exactly one frame with the key down. The key is let go after that frame, so the next
    // call counts as a new press.
    void press(const char* key) {
        e->input().beginFrame();
        e->input().setKey(key, true);
        e->frame(1.0f / 60.0f);
        e->input().setKey(key, false);
    }
};

// 1 is on and 0 is off, as stored in the preferences.
struct Switches {
    int music, sound;
};

class PauseMenuCalls : public ::testing::TestWithParam<Switches> {};

TEST_P(PauseMenuCalls, PauseResumeAndMainMenuMakeTheirMusicCallsOnlyWithMusicOnAndClickWithSoundOn) {
    const bool music = GetParam().music == 1, sound = GetParam().sound == 1;
    Paused p(GetParam().music, GetParam().sound);

    // With music off the level music has to play on through the pause, so its paused state equals
    // the switch.
    p.menu->PauseGame();
    EXPECT_TRUE(p.panelShown());
    EXPECT_EQ(p.e->time().timeScale(), 0.0f);
    EXPECT_EQ(p.source("GameMusic2").isPaused(), music);
    EXPECT_EQ(p.source("ButtonSound").isPlaying(), sound);

    // Silences the click of PauseGame; otherwise the check after ResumeGame could pass on the
    // sound left over from it.
    p.source("ButtonSound").stop();
    p.menu->ResumeGame();
    EXPECT_FALSE(p.panelShown());
    EXPECT_EQ(p.e->time().timeScale(), 1.0f);
    // Holds for both switches: with music on it was paused and is resumed, with music off it was
    // never paused.
    EXPECT_TRUE(p.source("GameMusic2").isPlaying());
    // A fade's first step runs as it starts, so it has just left silence.
    if (music) {
        // The fade lasts 30 frames, so one step is 0.5 / 30, about 0.017, below the limit of
        // 0.025. A jump straight to full volume would fail.
        EXPECT_LT(p.source("GameMusic2").volume, 0.5f / 20.0f);
    } else {
        EXPECT_EQ(p.source("GameMusic2").volume, 0.5f) << "untouched";
    }
    EXPECT_EQ(p.source("ButtonSound").isPlaying(), sound);
    // 30 frames make up the 0.5 s, and one more is to spare. With music off the volume never left
    // 0.5, so the same check fits both.
    testsupport::runFrames(*p.e, 31);
    EXPECT_FLOAT_EQ(p.source("GameMusic2").volume, 0.5f) << "the fade takes 0.5 s";

    // Paused again first, so that MainMenu has a stopped clock to set going and a paused level
    // music to leave alone.
    p.menu->PauseGame();
    p.menu->MainMenu();
    EXPECT_EQ(p.e->time().timeScale(), 1.0f);
    EXPECT_TRUE(p.e->sceneLoadPending());
    EXPECT_EQ(p.source("GameMusic").isPlaying(), music);
    if (music) {
        // The menu music fades over 60 frames, so its first step is 0.6 / 60 = 0.01, under the
        // limit of 0.015.
        EXPECT_LT(p.source("GameMusic").volume, 0.6f / 40.0f);
    }
    // Enough for the pending load and for the whole 60-frame fade, with one frame to spare.
    testsupport::runFrames(*p.e, 61);
    EXPECT_EQ(p.e->sceneBuildIndex(), 0);
    EXPECT_EQ(p.source("GameMusic2").isPaused(), music) << "the level music stays paused from the pause";
    if (music) {
        EXPECT_FLOAT_EQ(p.source("GameMusic").volume, 0.6f) << "the fade takes 1 s";
    }
}

INSTANTIATE_TEST_SUITE_P(Switches, PauseMenuCalls,
                         ::testing::Values(Switches{1, 1}, Switches{0, 1}, Switches{1, 0}, Switches{0, 0}));

TEST(PauseMenu, EscapePausesAndResumesEvenWithTimeStopped) {
    Paused p(1, 1);
    p.press("Escape");
    EXPECT_TRUE(p.panelShown());
    EXPECT_EQ(p.e->time().timeScale(), 0.0f);
    // These frames run with the key up and time stopped; the panel must not toggle by itself.
    testsupport::runFrames(*p.e, 5);
    EXPECT_TRUE(p.panelShown()) << "holding or not, only a new press toggles";
    p.press("Escape");
    EXPECT_FALSE(p.panelShown());
    EXPECT_EQ(p.e->time().timeScale(), 1.0f);
}

// The page hidden or the window out of focus in the middle of things: only a run in play pauses, as
// the pause control pauses it; a paused run, or an ended one stays as it is.
TEST(PauseMenu, GoingAwayPausesOnlyARunInPlay) {
    {
        Paused p(1, 1);
        EXPECT_TRUE(p.menu->RunInPlay());
        p.menu->PauseWhenAway();
        EXPECT_TRUE(p.panelShown());
        EXPECT_EQ(p.e->time().timeScale(), 0.0f);
        EXPECT_TRUE(p.source("GameMusic2").isPaused()) << "the level music stops with the pause";
        EXPECT_FALSE(p.menu->RunInPlay());
        p.menu->PauseWhenAway();
        EXPECT_TRUE(p.panelShown()) << "going away again leaves it paused, not resumed";
        EXPECT_EQ(p.e->time().timeScale(), 0.0f);
    }
    {
        // Away during the "Get ready" after a return: the run pauses (the countdown starts again on
        // the resume), it does not count down to play with nobody there.
        auto e = testsupport::makeEngine({testsupport::gameAssets(), testsupport::generatedAssets()});
        e->loadSceneNow("Level Main");
        testsupport::runFrames(*e, 2);
        auto* menu = e->findComponent<PauseMenu>();
        auto* ready = e->findComponent<GetReady>();
        ASSERT_NE(menu, nullptr);
        ASSERT_NE(ready, nullptr);
        ready->Begin();
        EXPECT_TRUE(menu->RunInPlay());
        menu->PauseWhenAway();
        EXPECT_TRUE(e->findByPath("/Canvas/PausePanel")->activeSelf());
        EXPECT_FALSE(ready->holding());
        EXPECT_EQ(e->time().timeScale(), 0.0f);
    }
    {
        // The endless arena's crash panel is up: the run is over, and nothing pauses over the panel.
        auto e = testsupport::makeEngine({testsupport::gameAssets(), testsupport::generatedAssets()});
        e->loadSceneNow("Level Main");
        testsupport::runFrames(*e, 2);
        auto* menu = e->findComponent<PauseMenu>();
        ASSERT_NE(menu, nullptr);
        EXPECT_TRUE(menu->RunInPlay());
        e->findByPath("/Canvas/CrashPanel")->setActive(true);
        EXPECT_FALSE(menu->RunInPlay());
        menu->PauseWhenAway();
        EXPECT_FALSE(e->findByPath("/Canvas/PausePanel")->activeSelf());
        EXPECT_EQ(e->time().timeScale(), 1.0f);
    }
}

// The result refers into dump and is valid only as long as dump is. A missing path throws and so
// fails the test.
const json& objectAt(const json& dump, const std::string& path) {
    for (const auto& o : dump["objects"])
        if (o["path"] == path) return o;
    throw std::runtime_error("no " + path);
}

// Gives the volume of the first sound with that clip, and throws when the dump lists none.
float volumeOf(const json& dump, const std::string& clip) {
    for (const auto& s : dump["sounds"])
        if (s["clip"] == clip) return s["volume"];
    throw std::runtime_error("no sound " + clip);
}

// The arena itself: the pause button opens the panel, and while it shows neither the vehicle, nor game
// time, nor a music fade moves; the resume button sets all of them going again.
TEST(PauseMenu, WhilePausedTheArenaStandsStillAndResumingSetsItGoing) {
    testsupport::TempDir dir;
    std::string prefs = (dir.path() / "prefs.sqlite3").string();
    auto at = [&](int frame) { return (dir.path() / ("f" + std::to_string(frame) + ".json")).string(); };
    // Pause, resume (after the 1.5 s "Get ready" hold the level music starts its 0.5 s fade-in), pause
    // again in the middle of that fade. All of it before the vehicle, driving straight on, reaches the
    // enemies.
    auto script = dir.write("pause.txt", "10 click /Canvas/Hud/Pause\n"
                                         "20 click /Canvas/PausePanel/Card/Resume\n"
                                         "125 key Escape down\n"
                                         "126 key Escape up\n"
                                         "127 dump " +
                                             at(127) +
                                             "\n"
                                             "160 dump " +
                                             at(160) +
                                             "\n"
                                             "160 key Escape down\n"
                                             "161 key Escape up\n"
                                             "300 dump " +
                                             at(300) + "\n");
    ASSERT_EQ(testsupport::runGame({"--headless", "--scene", "Level Main", "--frames", "301", "--prefs",
                                    prefs, "--script", script.string()}),
              0);
    json before = json::parse(testsupport::readFile(at(127)));
    json during = json::parse(testsupport::readFile(at(160)));
    json after = json::parse(testsupport::readFile(at(300)));

    EXPECT_EQ(during["timeScale"], 0.0);
    EXPECT_TRUE(objectAt(during, "/Canvas/PausePanel")["active"].get<bool>());
    EXPECT_EQ(during["time"], before["time"]) << "game time stands still";
    EXPECT_EQ(objectAt(during, "/Tank")["position"], objectAt(before, "/Tank")["position"]);
    float fading = volumeOf(before, "GameMusic2");
    EXPECT_GT(fading, 0.0f);
    EXPECT_LT(fading, 0.5f);
    EXPECT_EQ(volumeOf(during, "GameMusic2"), fading) << "the fade stands still";

    EXPECT_EQ(after["timeScale"], 1.0);
    EXPECT_FALSE(objectAt(after, "/Canvas/PausePanel")["active"].get<bool>());
    EXPECT_GT(after["time"].get<double>(), during["time"].get<double>() + 0.6);
    EXPECT_GT(objectAt(after, "/Tank")["position"][1].get<double>(),
              objectAt(during, "/Tank")["position"][1].get<double>() + 2.0);
    EXPECT_FLOAT_EQ(volumeOf(after, "GameMusic2"), 0.5f) << "a fresh fade-in from resuming has ended";
    EXPECT_TRUE(objectAt(after, "/Tank")["components"][0]["enabled"].get<bool>()) << "no crash yet";
}

} // namespace

namespace {

// Left to itself the vehicle is caught within twenty seconds; then Escape, then the crash panel is looked
// at.
TEST(PauseMenu, EscapeOnTheCrashPanelDoesNotOpenThePausePanelOverIt) {
    testsupport::TempDir dir;
    std::string prefs = (dir.path() / "prefs.sqlite3").string();
    auto before = dir.path() / "before.json";
    auto after = dir.path() / "after.json";
    // Frame 1400 is a little over 23 s into the run. Escape follows one frame later, and 18 frames
    // pass between its release and the second dump, so a panel that opened would be seen.
    auto script = dir.write("crash.txt", "1400 dump " + before.string() +
                                             "\n1401 key Escape down\n1402 key Escape up\n"
                                             "1420 dump " +
                                             after.string() + "\n");
    ASSERT_EQ(testsupport::runGame({"--headless", "--scene", "Level Main", "--frames", "1421", "--prefs",
                                    prefs, "--script", script.string()}),
              0);
    json crashed = json::parse(testsupport::readFile(before.string()));
    json escaped = json::parse(testsupport::readFile(after.string()));
    // An assertion that stops the test: without a crash, Escape would rightly open the pause panel
    // and the checks below would mean nothing.
    ASSERT_TRUE(objectAt(crashed, "/Canvas/CrashPanel")["active"].get<bool>()) << "the run has ended by then";
    EXPECT_TRUE(objectAt(escaped, "/Canvas/CrashPanel")["active"].get<bool>());
    EXPECT_FALSE(objectAt(escaped, "/Canvas/PausePanel")["active"].get<bool>());
    // Escape must not stop the clock behind the crash panel either.
    EXPECT_EQ(escaped["timeScale"], 1.0);
}

} // namespace
