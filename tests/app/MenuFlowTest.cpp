#include "engine/prefs/Prefs.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using nlohmann::json;

namespace {

// Throws rather than returning null, so a bare call inside EXPECT_NO_THROW works as a check that
// the path exists. The result refers into the dump, which must outlive it. Inactive objects are
// found too.
const json& objectAt(const json& dump, const std::string& path) {
    for (const auto& o : dump["objects"])
        if (o["path"] == path) return o;
    throw std::runtime_error("no " + path);
}

// Skips objects that are inactive themselves or under an inactive parent, so null means that no
// active object carries the tag, not that none exists.
const json* objectTagged(const json& dump, const std::string& tag) {
    for (const auto& o : dump["objects"])
        if (o["tag"] == tag && o["activeInHierarchy"].get<bool>()) return &o;
    return nullptr;
}

const json& fieldsOf(const json& object, const std::string& type) {
    for (const auto& c : object["components"])
        if (c["type"] == type) return c["fields"];
    throw std::runtime_error("no " + type);
}

// Gives the whole component where fieldsOf gives only its fields, because the enabled flag sits
// beside the fields, not among them.
const json& componentOf(const json& object, const std::string& type) {
    for (const auto& c : object["components"])
        if (c["type"] == type) return c;
    throw std::runtime_error("no " + type);
}

// The first entry for the clip decides. A paused sound counts as silent, and so does a clip the
// dump doesn't list.
bool playing(const json& dump, const std::string& clip) {
    for (const auto& s : dump["sounds"])
        if (s["clip"] == clip) return s["playing"].get<bool>() && !s["paused"].get<bool>();
    return false;
}

} // namespace

// A player's evening, by taps at the buttons' places on a 540 x 960 screen (and two Enter presses):
// the menu, an endless run left to itself until a chaser ends it, home, a vehicle bought and chosen, every
// setting changed, a second run in the new vehicle and theme with the arrows control, the pause panel back to
// the menu.
TEST(MenuFlow, FromTheMenuThroughARunAndBackByItsRealButtons) {
    testsupport::TempDir dir;
    std::string prefs = (dir.path() / "prefs.sqlite3").string();
    {
        auto p = engine::Prefs::open(prefs);
        p->setInt("startMoneyGiven", 1);
        p->setInt("coin", 1200);
    }
    auto at = [&](int frame) { return (dir.path() / ("f" + std::to_string(frame) + ".json")).string(); };
    std::string s;
    auto add = [&](int frame, const std::string& command) {
        s += std::to_string(frame) + " " + command + "\n";
    };
    add(70, "tap 270 867"); // PLAY
    add(90, "tap 155 867"); // Endless
    add(200, "dump " + at(200));
    add(1700, "dump " + at(1700));
    add(1710, "tap 355 620"); // the crash panel's home button
    add(1770, "dump " + at(1770));
    add(1790, "tap 446 377"); // the vehicles' next arrow, twice
    add(1810, "tap 446 377");
    add(1850, "tap 270 482"); // buy the Jet
    add(1870, "tap 270 482"); // choose it
    add(1880, "dump " + at(1880));
    add(1890, "tap 482 57");  // settings
    add(1910, "tap 420 290"); // dark theme
    add(1920, "tap 420 650"); // arrows control
    add(1930, "tap 300 420"); // music off
    add(1940, "tap 300 535"); // sound off
    add(1950, "dump " + at(1950));
    add(1960, "tap 270 765"); // back
    add(1970, "key Return down");
    add(1971, "key Return up"); // PLAY has the focus
    add(1980, "key Return down");
    add(1981, "key Return up"); // then the endless button, next to where PLAY was
    add(2070, "dump " + at(2070));
    add(2080, "tap 482 57");  // pause
    add(2100, "tap 270 587"); // the pause panel's main menu
    add(2160, "dump " + at(2160));
    auto script = dir.write("flow.txt", s);
    ASSERT_EQ(testsupport::runGame({"--headless", "--seed", "3", "--frames", "2161", "--prefs", prefs,
                                    "--script", script.string()}),
              0);

    json run = json::parse(testsupport::readFile(at(200)));
    EXPECT_EQ(run["scene"]["name"], "Level Main");
    EXPECT_EQ(objectTagged(run, "Player")->at("name"), "Tank");
    EXPECT_TRUE(playing(run, "GameMusic2")) << "the level's music";
    EXPECT_FALSE(playing(run, "GameMusic"));

    json crashed = json::parse(testsupport::readFile(at(1700)));
    ASSERT_TRUE(objectAt(crashed, "/Canvas/CrashPanel")["active"].get<bool>()) << "the run has ended by now";
    int score = crashed["counters"]["EnemyWaveController.highScore"];

    json home = json::parse(testsupport::readFile(at(1770)));
    EXPECT_EQ(home["scene"]["buildIndex"], 0);
    EXPECT_EQ(fieldsOf(objectAt(home, "/Canvas/MainPanel/Coins"), "Text")["text"],
              std::to_string(1200 + 3 * score));
    EXPECT_EQ(fieldsOf(objectAt(home, "/Canvas/MainPanel/Best"), "Text")["text"],
              "Best : " + std::to_string(score));
    const int price = fieldsOf(*objectTagged(home, "JetBuyButton"), "Button")["onClick"][0]["intArg"];

    json bought = json::parse(testsupport::readFile(at(1880)));
    EXPECT_EQ(objectTagged(bought, "JetBuyButton"), nullptr);
    EXPECT_TRUE(fieldsOf(*objectTagged(bought, "Jet"), "Button")["interactable"].get<bool>());
    EXPECT_NO_THROW(objectAt(bought, "/Canvas/Vehicles/Content/JetPanel/Select/VehicleSelected"))
        << "the selection label moved onto the Jet";

    json settings = json::parse(testsupport::readFile(at(1950)));
    EXPECT_TRUE(objectAt(settings, "/Canvas/SettingsPanel")["active"].get<bool>());
    EXPECT_FALSE(playing(settings, "GameMusic")) << "music switched off";

    json second = json::parse(testsupport::readFile(at(2070)));
    EXPECT_EQ(second["scene"]["name"], "Level Main") << "started with the keyboard";
    EXPECT_EQ(objectTagged(second, "Player")->at("name"), "Jet");
    EXPECT_FALSE(objectAt(second, "/Canvas/Joystick")["activeInHierarchy"].get<bool>())
        << "the arrows control: no joystick on screen";
    EXPECT_FALSE(componentOf(objectAt(second, "/Canvas/Joystick"), "Joystick")["enabled"].get<bool>());
    const json& camera = fieldsOf(objectAt(second, "/Main Camera"), "Camera")["backgroundColor"];
    EXPECT_NEAR(camera[1].get<double>(), 0.4392, 1e-3) << "the dark arena";
    EXPECT_FALSE(playing(second, "GameMusic2")) << "no music with music off";

    json last = json::parse(testsupport::readFile(at(2160)));
    EXPECT_EQ(last["scene"]["name"], "Main Menu");
    EXPECT_NO_THROW(objectAt(last, "/Canvas/Vehicles/Content/JetPanel/Select/VehicleSelected"));

    auto p = engine::Prefs::open(prefs);
    EXPECT_EQ(p->getInt("coin", 0),
              1200 + 3 * score - price + 3 * last["counters"]["EnemyWaveController.highScore"].get<int>())
        << "the runs' smashes, less the Jet's price";
    EXPECT_EQ(p->getString("selectedVehicle", ""), "Jet");
    EXPECT_EQ(p->getString("selectedMode", ""), "Dark");
    EXPECT_EQ(p->getString("SelectedController", ""), "arrows");
    EXPECT_EQ(p->getInt("MusicEnabled", 1), 0);
    EXPECT_EQ(p->getInt("SoundEnabled", 1), 0);
}

// Two size steps bought at the store's button: the ball's picture grows at each, and the run that follows
// tows a ball a half larger than the first size's (2.75 against 2.25), not the same one.
TEST(MenuFlow, EveryBoughtBallSizeShowsInTheStoreAndInTheRun) {
    testsupport::TempDir dir;
    std::string prefs = (dir.path() / "prefs.sqlite3").string();
    {
        auto p = engine::Prefs::open(prefs);
        p->setInt("startMoneyGiven", 1);
        p->setInt("coin", 1000);
    }
    auto at = [&](int frame) { return (dir.path() / ("f" + std::to_string(frame) + ".json")).string(); };
    std::string s;
    for (int frame : {60, 80, 100}) {
        s += std::to_string(frame) + " dump " + at(frame) + "\n";
        if (frame < 100) s += std::to_string(frame) + " tap 390 768\n"; // the size button
    }
    s += "110 tap 270 867\n130 tap 155 867\n300 dump " + at(300) + "\n"; // PLAY, Endless
    auto script = dir.write("buy.txt", s);
    ASSERT_EQ(testsupport::runGame({"--headless", "--seed", "3", "--frames", "301", "--prefs", prefs,
                                    "--script", script.string()}),
              0);

    float last = 0.0f;
    for (int frame : {60, 80, 100}) {
        SCOPED_TRACE(frame);
        json menu = json::parse(testsupport::readFile(at(frame)));
        const json& picture = objectAt(menu, "/Canvas/Circles/Content/OrangePanel/Picture");
        const float side = fieldsOf(picture, "RectLayout")["sizeDelta"][0];
        EXPECT_GT(side, last + 2.0f) << "a picture a player sees grow";
        last = side;
    }
    json run = json::parse(testsupport::readFile(at(300)));
    ASSERT_EQ(run["scene"]["name"], "Level Main");
    EXPECT_NEAR(objectTagged(run, "Circle")->at("localScale")[0].get<double>(), 2.75, 1e-6);
    EXPECT_EQ(engine::Prefs::open(prefs)->getInt("circleSize", 0), 30);
}

// A mode chosen, the other mode's button pressed within the closing cover's 0.55 s, by touch and by keys:
// the menu takes no further press, so the first choice loads and the level music's fade-in is not
// begun again (its volume at a given frame is that of a single press; a key presses on its way down, a
// tap on its way up, so the keys come a frame later to press on the same frame).
TEST(MenuFlow, OnceAModeIsChosenTheMenuTakesNoFurtherPress) {
    struct Case {
        const char* how;
        std::string script;
    };
    const Case cases[] = {
        {"one tap", "70 tap 270 867\n90 tap 155 867\n"},
        {"two taps", "70 tap 270 867\n90 tap 155 867\n100 tap 385 867\n"},
        {"keys", "70 key Return down\n71 key Return up\n91 key Return down\n92 key Return up\n"
                 "95 key Right down\n96 key Right up\n100 key Return down\n101 key Return up\n"},
    };
    double single = -1.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        testsupport::TempDir dir;
        std::string prefs = (dir.path() / "prefs.sqlite3").string();
        engine::Prefs::open(prefs)->setInt("startMoneyGiven", 1);
        std::string dump = (dir.path() / "f.json").string();
        auto script = dir.write("s.txt", c.script + "200 dump " + dump + "\n");
        ASSERT_EQ(testsupport::runGame({"--headless", "--seed", "3", "--frames", "201", "--prefs", prefs,
                                        "--script", script.string()}),
                  0);
        json run = json::parse(testsupport::readFile(dump));
        EXPECT_EQ(run["scene"]["name"], "Level Main");
        EXPECT_EQ(engine::Prefs::open(prefs)->getInt("isChallange", -1), 0);
        double volume = -1.0;
        for (const auto& s : run["sounds"])
            if (s["clip"] == "GameMusic2" && s["playing"].get<bool>()) volume = s["volume"];
        ASSERT_GT(volume, 0.0);
        if (single < 0.0) single = volume;
        EXPECT_DOUBLE_EQ(volume, single) << "the level music fades in once";
    }
}

// Every chevron of the store clicks as it steps its view, as every menu control does.
TEST(MenuFlow, TheStoresChevronsClick) {
    testsupport::TempDir dir;
    std::string prefs = (dir.path() / "prefs.sqlite3").string();
    engine::Prefs::open(prefs)->setInt("startMoneyGiven", 1);
    auto at = [&](int frame) { return (dir.path() / ("f" + std::to_string(frame) + ".json")).string(); };
    const std::pair<const char*, const char*> chevrons[] = {{"446 378", "vehicles on"},
                                                            {"94 378", "vehicles back"},
                                                            {"401 630", "balls on"},
                                                            {"139 630", "balls back"}};
    std::string s = "58 dump " + at(58) + "\n";
    int frame = 60;
    for (const auto& [where, what] : chevrons) {
        s += std::to_string(frame) + " tap " + where + "\n" + std::to_string(frame + 2) + " dump " +
             at(frame + 2) + "\n";
        frame += 60;
    }
    auto script = dir.write("s.txt", s);
    ASSERT_EQ(testsupport::runGame({"--headless", "--seed", "3", "--frames", std::to_string(frame), "--prefs",
                                    prefs, "--script", script.string()}),
              0);
    EXPECT_FALSE(playing(json::parse(testsupport::readFile(at(58))), "ButtonSound")) << "quiet before";
    frame = 60;
    for (const auto& [where, what] : chevrons) {
        SCOPED_TRACE(what);
        EXPECT_TRUE(playing(json::parse(testsupport::readFile(at(frame + 2))), "ButtonSound"));
        frame += 60;
    }
}

// A stored vehicle or ball that is not in the catalogue plays the free one, whose panel the store shows:
// its "Selected" label sits on that item's select button exactly as when the free one is chosen.
TEST(MenuFlow, AnUnknownStoredVehicleOrBallMarksTheFreeOne) {
    auto labels = [](const std::string& vehicle, const std::string& ball) {
        testsupport::TempDir dir;
        std::string prefs = (dir.path() / "prefs.sqlite3").string();
        {
            auto p = engine::Prefs::open(prefs);
            p->setInt("startMoneyGiven", 1);
            p->setString("selectedVehicle", vehicle);
            p->setString("selectedCircle", ball);
        }
        std::string dump = (dir.path() / "f.json").string();
        EXPECT_EQ(testsupport::runGame({"--headless", "--frames", "60", "--prefs", prefs, "--dump", dump}),
                  0);
        json menu = json::parse(testsupport::readFile(dump));
        return std::pair{
            objectAt(menu, "/Canvas/Vehicles/Content/TankPanel/Select/VehicleSelected")["position"],
            objectAt(menu, "/Canvas/Circles/Content/OrangePanel/Select/CircleSelected")["position"]};
    };
    const auto chosen = labels("Tank", "Orange");
    const auto unknown = labels("Bulldozer", "Cube");
    EXPECT_EQ(unknown.first, chosen.first);
    EXPECT_EQ(unknown.second, chosen.second);
}

// PLAY shows the two modes; the on-screen back button and Escape each back out of that choice: PLAY is
// there again (and takes the next press), the mode buttons take none, and the back button has gone.
TEST(MenuFlow, BackAndEscapeBackOutOfTheChoiceOfMode) {
    for (const char* back : {"70 tap 47 867\n", "70 key Escape down\n71 key Escape up\n"}) {
        SCOPED_TRACE(back);
        testsupport::TempDir dir;
        std::string prefs = (dir.path() / "prefs.sqlite3").string();
        engine::Prefs::open(prefs)->setInt("startMoneyGiven", 1);
        auto at = [&](int frame) { return (dir.path() / ("f" + std::to_string(frame) + ".json")).string(); };
        auto script =
            dir.write("s.txt", "50 tap 270 867\n60 dump " + at(60) + "\n" + back + "80 dump " + at(80) +
                                   "\n90 tap 155 867\n100 dump " + at(100) +
                                   "\n110 tap 270 867\n120 tap 155 867\n200 dump " + at(200) + "\n");
        ASSERT_EQ(testsupport::runGame(
                      {"--headless", "--frames", "201", "--prefs", prefs, "--script", script.string()}),
                  0);
        json modes = json::parse(testsupport::readFile(at(60)));
        ASSERT_TRUE(objectAt(modes, "/Canvas/Modes/Back")["activeInHierarchy"].get<bool>());
        ASSERT_FALSE(objectAt(modes, "/Canvas/Modes/Start")["activeInHierarchy"].get<bool>());
        json backed = json::parse(testsupport::readFile(at(80)));
        EXPECT_TRUE(objectAt(backed, "/Canvas/Modes/Start")["activeInHierarchy"].get<bool>());
        EXPECT_FALSE(objectAt(backed, "/Canvas/Modes/Back")["activeInHierarchy"].get<bool>());
        EXPECT_FALSE(
            fieldsOf(objectAt(backed, "/Canvas/Modes/Endless"), "Button")["interactable"].get<bool>());
        EXPECT_FALSE(
            fieldsOf(objectAt(backed, "/Canvas/Modes/Challenge"), "Button")["interactable"].get<bool>());
        EXPECT_FALSE(
            objectAt(json::parse(testsupport::readFile(at(100))), "/Canvas/Modes/Start")["activeInHierarchy"]
                .get<bool>())
            << "a tap where Endless was pressed PLAY";
        EXPECT_EQ(json::parse(testsupport::readFile(at(200)))["scene"]["name"], "Level Main");
    }
}

// Music and sound switched off in the settings show a slash over their buttons, not only a paler
// colour; switched on again, the slash goes.
TEST(MenuFlow, MusicAndSoundOffAreMarkedByASlash) {
    testsupport::TempDir dir;
    std::string prefs = (dir.path() / "prefs.sqlite3").string();
    engine::Prefs::open(prefs)->setInt("startMoneyGiven", 1);
    auto at = [&](int frame) { return (dir.path() / ("f" + std::to_string(frame) + ".json")).string(); };
    std::string s = "60 tap 482 57\n80 dump " + at(80) + "\n";
    s += "90 tap 300 420\n100 dump " + at(100) + "\n";  // music off
    s += "110 tap 300 535\n120 dump " + at(120) + "\n"; // sound off
    s += "130 tap 300 420\n140 dump " + at(140) + "\n"; // music on
    auto script = dir.write("s.txt", s);
    ASSERT_EQ(testsupport::runGame(
                  {"--headless", "--frames", "141", "--prefs", prefs, "--script", script.string()}),
              0);
    auto slashed = [&](int frame, const char* button) {
        json d = json::parse(testsupport::readFile(at(frame)));
        return objectAt(d, std::string("/Canvas/SettingsPanel/Card/") + button + "/Off")["activeInHierarchy"]
            .get<bool>();
    };
    const struct {
        int frame;
        bool music, sound;
    } states[] = {{80, false, false}, {100, true, false}, {120, true, true}, {140, false, true}};
    for (const auto& st : states) {
        SCOPED_TRACE(st.frame);
        EXPECT_EQ(slashed(st.frame, "Music"), st.music);
        EXPECT_EQ(slashed(st.frame, "Sound"), st.sound);
    }
}
