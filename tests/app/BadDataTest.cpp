#include "app/Autoplay.h"
#include "engine/ads/AdConfig.h"
#include "engine/ads/AdService.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/Display.h"
#include "support/TestSupport.h"

#include <SDL2/SDL_image.h>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace app;

// Damaged preference files themselves are covered by tests/engine/prefs/PrefsTest.cpp; here the whole
// program meets bad data.

using nlohmann::json;
namespace fs = std::filesystem;

namespace {

std::string repeat(const std::string& piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

json readJson(const fs::path& p) {
    return json::parse(testsupport::readFile(p));
}

/// The named root object of a scene document.
json& object(json& scene, const std::string& name) {
    for (auto& o : scene["objects"])
        if (o.value("name", "") == name) return o;
    throw std::runtime_error("no object " + name);
}

json& component(json& object, const std::string& type) {
    for (auto& c : object["components"])
        if (c.value("type", "") == type) return c;
    throw std::runtime_error("no component " + type);
}

/// A child of a scene object, by name.
json& child(json& parent, const std::string& name) {
    for (auto& c : parent["children"])
        if (c.value("name", "") == name) return c;
    throw std::runtime_error("no child " + name);
}

/// An asset folder that replaces the endless arena (and, if asked, one template) by an edited copy
/// of the game's own, so the rest of the game stays as shipped.
struct ModdedGame {
    testsupport::TempDir dir;
    fs::path prefs = dir.path() / "prefs.sqlite3";
    /// The scene the game starts in.
    std::string scene = "Level Main";

    /// Edits the arena's file as text, for what a JSON value cannot hold or would not survive.
    void editSceneText(const std::string& from, const std::string& to) const {
        std::string text = testsupport::readFile(testsupport::gameAssets() / "scenes" / "Level Main.json");
        const auto at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
        dir.write("assets/scenes/Level Main.json", text);
    }
    void editScene(const std::function<void(json&)>& edit) const {
        json scene = readJson(testsupport::gameAssets() / "scenes" / "Level Main.json");
        edit(scene);
        dir.write("assets/scenes/Level Main.json", scene.dump(1));
    }
    /// Edits a copy of any of the game's JSON files by asset path without ".json" (a template, a level,
    /// a scene base).
    void editTemplate(const std::string& path, const std::function<void(json&)>& edit) const {
        json t = readJson(testsupport::gameAssets() / (path + ".json"));
        edit(t);
        dir.write("assets/" + path + ".json", t.dump(1));
    }
    int run(std::vector<std::string> extra, std::string* err = nullptr) const {
        // The edits are the arena's (or the scene's named), so the game starts there rather than in
        // the menu.
        std::vector<std::string> args = {"--headless", "--assets",     (dir.path() / "assets").string(),
                                         "--prefs",    prefs.string(), "--seed",
                                         "5",          "--scene",      scene};
        args.insert(args.end(), extra.begin(), extra.end());
        if (err) testing::internal::CaptureStderr();
        int code = testsupport::runGame(args);
        if (err) *err = testing::internal::GetCapturedStderr();
        return code;
    }
    /// Files beside the preferences other than the store itself (a damaged file moved aside).
    std::vector<std::string> movedAside() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dir.path()))
            if (e.path().filename().string().find(".damaged") != std::string::npos)
                out.push_back(e.path().filename().string());
        return out;
    }
};

/// Runs the staged game and checks that it stops with exit code 3 and a short message containing
/// `expected`, with the saved preferences untouched.
void expectRefused(const std::function<void(ModdedGame&)>& stage, const std::string& expected) {
    ModdedGame game;
    stage(game);
    {
        auto p = engine::Prefs::open(game.prefs.string());
        p->setInt("coin", 123);
        p->setInt("highestScore", 45);
    }
    std::string err;
    EXPECT_EQ(game.run({"--autoplay", "--frames", "30"}, &err), 3);
    EXPECT_NE(err.find(expected), std::string::npos) << err.substr(0, 2000);
    EXPECT_NE(err.find("towsmash: error: "), std::string::npos) << err.substr(0, 2000);
    EXPECT_LT(err.size(), 600u) << "a message quotes no value in full: " << err.substr(0, 2000);
    auto p = engine::Prefs::open(game.prefs.string());
    EXPECT_EQ(p->getInt("coin", 0), 123);
    EXPECT_EQ(p->getInt("highestScore", 0), 45);
    EXPECT_TRUE(game.movedAside().empty());
}

} // namespace

// Values another version or a hand edit left behind: texts where the game reads numbers, a number
// where it reads a text, a 10 MB text. The game plays on its defaults and the file is neither moved
// aside nor stripped of what it could not use.
TEST(BadData, WrongTypedAndHugePreferencesPlayOnDefaultsAndTheFileIsKept) {
    ModdedGame game;
    game.editScene([](json&) {});
    const std::string huge(10 * 1024 * 1024, 'x');
    {
        auto p = engine::Prefs::open(game.prefs.string());
        p->setString("coin", "lots");
        p->setString("circleSize", "huge");
        p->setInt("selectedVehicle", 42);
        p->setString("selectedMode", huge);
        p->setInt("MusicEnabled", 0);
    }
    auto dump = game.dir.path() / "end.json";
    engine::LogCapture log;
    ASSERT_EQ(game.run({"--autoplay", "--frames", "900", "--dump", dump.string()}), 0);

    json end = readJson(dump);
    const json* vehicle = nullptr;
    for (const auto& o : end["objects"])
        if (o["tag"] == "Player") vehicle = &o;
    ASSERT_NE(vehicle, nullptr);
    EXPECT_EQ(vehicle->at("name"), "Tank") << "a vehicle name that is no text spawns the default vehicle";
    for (const auto& c : vehicle->at("components")) {
        if (c["type"] == "Rope") {
            EXPECT_EQ(c["fields"]["segmentLength"], 14) << "the rope of the default ball size";
        }
    }

    EXPECT_TRUE(game.movedAside().empty());
    auto p = engine::Prefs::open(game.prefs.string());
    EXPECT_GE(p->getInt("coin", -1), 3) << "smashes pay on top of the default 0";
    EXPECT_EQ(p->getString("circleSize", ""), "huge");
    EXPECT_EQ(p->getInt("selectedVehicle", 0), 42);
    EXPECT_TRUE(p->getString("selectedMode", "") == huge);
    EXPECT_EQ(p->getInt("MusicEnabled", 1), 0);
}

// A ball size no store sells, edited into the save or left by damage: the game plays with the nearest
// size it does sell and says so. Two billion used to make a rope of a hundred million points, and the
// game never drew a frame.
TEST(BadData, BallSizeOutsideWhatTheStoreSellsPlaysAtTheNearestSize) {
    struct Case {
        int stored;
        int segments;
        float scale;
    };
    const Case cases[] = {{2000000000, 400 / 20 + 14, 400 / 40.0f + 2.0f},
                          {-7, 10 / 20 + 14, 10 / 40.0f + 2.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        ModdedGame game;
        game.editScene([](json&) {});
        engine::Prefs::open(game.prefs.string())->setInt("circleSize", c.stored);
        const auto dump = game.dir.path() / "end.json";
        std::string err;
        ASSERT_EQ(game.run({"--autoplay", "--frames", "60", "--dump", dump.string()}, &err), 0);
        EXPECT_NE(err.find("circleSize holds " + std::to_string(c.stored)), std::string::npos) << err;
        const json end = readJson(dump);
        for (const auto& o : end["objects"]) {
            if (o["tag"] == "Circle") {
                EXPECT_FLOAT_EQ(o["localScale"][0].get<float>(), c.scale);
            }
            if (o["tag"] != "Player") continue;
            for (const auto& comp : o["components"])
                if (comp["type"] == "Rope") {
                    EXPECT_EQ(comp["fields"]["segmentLength"], c.segments);
                }
        }
        EXPECT_EQ(engine::Prefs::open(game.prefs.string())->getInt("circleSize"), c.stored)
            << "the save is kept";
    }
}

// Scene and template data the program cannot use: exit code 3 with a message naming the file and
// the problem, and the saved preferences untouched.
TEST(BadData, UnusableSceneDataExitsWithThreeNamingItAndKeepsTheSave) {
    struct Case {
        const char* what;
        std::function<void(ModdedGame&)> stage;
        const char* expected;
    };
    const Case cases[] = {
        {"unknown component",
         [](ModdedGame& g) {
             g.editScene([](json& s) {
                 component(object(s, "Enemies"), "EnemyWaveController")["type"] = "EnemyWaves";
             });
         },
         "unknown component type 'EnemyWaves'"},
        {"unknown field",
         [](ModdedGame& g) {
             g.editScene(
                 [](json& s) { component(object(s, "Enemies"), "EnemyWaveController")["waveSpeed"] = 2; });
         },
         "unknown field 'waveSpeed' on EnemyWaveController"},
        {"missing template in a field",
         [](ModdedGame& g) {
             g.editScene([](json& s) {
                 component(object(s, "Enemies"), "EnemyWaveController")["enemyPrefab"] = "enemies/Nope";
             });
         },
         "template 'enemies/Nope' not found"},
        {"missing included template",
         [](ModdedGame& g) {
             g.editScene([](json& s) { child(object(s, "Canvas"), "CrashPanel")["template"] = "ui/Nope"; });
         },
         "template 'ui/Nope' not found"},
        {"broken vehicle template",
         [](ModdedGame& g) {
             g.editScene([](json&) {});
             g.editTemplate("player/Tank", [](json& t) {
                 t["object"]["components"].push_back({{"type", "Turbo"}});
             });
         },
         "Tank.json"},
        // Numbers that parse but do not fit.
        {"a number beyond a double",
         [](ModdedGame& g) { g.editSceneText("\"orthographicSize\": 12", "\"orthographicSize\": 1e400"); },
         "Level Main.json: malformed JSON at line 6, column 46: the number 1e400 is beyond the range of a "
         "double"},
        {"another number beyond a double",
         [](ModdedGame& g) {
             g.editSceneText("\"orthographicSize\": 12", "\"orthographicSize\": 2222222E222222222");
         },
         "the number 2222222E222222222 is beyond the range of a double"},
        {"a position beyond a float",
         [](ModdedGame& g) {
             g.editScene([](json& s) { object(s, "Main Camera")["position"] = {1e39, 0, -10}; });
         },
         "/objects/0/position: the number 1e+39 does not fit a float"},
        {"an int given 1e10",
         [](ModdedGame& g) {
             g.editSceneText("\"lastNumberOfEnemies\": 10", "\"lastNumberOfEnemies\": 1e10");
         },
         "/lastNumberOfEnemies: integer out of range: 10000000000.0"},
        {"an int beyond 64 bits",
         [](ModdedGame& g) {
             g.editSceneText("\"lastNumberOfEnemies\": 10", "\"lastNumberOfEnemies\": 18446744073709551615");
         },
         "/lastNumberOfEnemies: integer out of range: 18446744073709551615"},
        {"a format that wraps round to 1",
         [](ModdedGame& g) { g.editSceneText("\"format\": 1", "\"format\": 4294967297"); },
         "format 4294967297 is not readable by this build"},
        {"a first wave of two million",
         [](ModdedGame& g) {
             g.editSceneText("\"lastNumberOfEnemies\": 10", "\"lastNumberOfEnemies\": 2000000");
         },
         "/lastNumberOfEnemies: 2000000 is out of range: lastNumberOfEnemies takes 1 to 500"},
        {"a negative first wave",
         [](ModdedGame& g) { g.editSceneText("\"lastNumberOfEnemies\": 10", "\"lastNumberOfEnemies\": -5"); },
         "-5 is out of range: lastNumberOfEnemies takes 1 to 500"},
        // Nesting no scene needs, which overflowed the stack, and values too long to print.
        {"20,000 nested children",
         [](ModdedGame& g) {
             g.editSceneText("\"objects\": [", "\"objects\": [" + repeat("{\"children\": [", 20000) +
                                                   repeat("]}", 20000) + ",");
         },
         "Level Main.json: malformed JSON at line 4, column 449: nested deeper than 64 arrays and objects"},
        {"a 50,000-deep array as a position",
         [](ModdedGame& g) {
             g.editSceneText("\"objects\": [", "\"objects\": [{\"name\": \"Deep\", \"position\": " +
                                                   repeat("[", 50000) + repeat("]", 50000) + "},");
         },
         "nested deeper than 64 arrays and objects"},
        {"a huge value where a number belongs",
         [](ModdedGame& g) {
             g.editScene([](json& s) {
                 component(object(s, "Main Camera"), "Camera")["orthographicSize"] = std::string(100000, '9');
             });
         },
         "/orthographicSize: expected a number, found \"9999999999"},
        // A reference that names nothing used to name the object it was written on.
        {"an empty object reference",
         [](ModdedGame& g) {
             g.editScene([](json& s) {
                 component(object(s, "Enemies"), "EnemyWaveController")["circleBackground"] = "";
             });
         },
         "/circleBackground: an empty object path names no object (write null for none)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expectRefused(c.stage, c.expected);
    }
}

namespace {

/// A name or path of a megabyte, which messages used to quote whole.
const std::string kHuge(1 << 20, 'x');
/// How a message shows it.
const std::string kHugeShown = std::string(80, 'x') + "...";

/// Puts an object first in the arena, where its place in messages is /objects/0.
void addFirst(ModdedGame& g, const char* object) {
    g.editScene([&](json& s) { s["objects"].insert(s["objects"].begin(), json::parse(object)); });
}

/// Level 01 with an edit of its own.
void editLevel(ModdedGame& g, const std::function<void(json&)>& edit) {
    g.scene = "Level 01";
    g.editTemplate("scenes/Level 01", edit);
}

/// The build list with an edit.
void editBuildList(ModdedGame& g, const std::function<void(json&)>& edit) {
    g.editScene([](json&) {});
    g.editTemplate("scenes/build", edit);
}

struct Refusal {
    const char* name;
    std::function<void(ModdedGame&)> stage;
    std::string expected;
};

class DataRefused : public ::testing::TestWithParam<Refusal> {};

} // namespace

// Data that crashed the program, hung it or ran it out of memory, and messages that named the wrong
// place or quoted a name of a megabyte: each now stops the program with exit code 3 and a short
// message naming the file and the place.
TEST_P(DataRefused, ExitsWithThreeNamingTheFileAndThePlace) {
    expectRefused(GetParam().stage, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DataRefused,
    ::testing::Values(
        // Box2D's assertions (SIGABRT).
        Refusal{
            "AColliderRadiusOf3e38",
            [](ModdedGame& g) {
                addFirst(g, R"({"name": "Boulder", "components": [{"type": "Rigidbody2D"},
                                    {"type": "CircleCollider2D", "radius": 3e38}]})");
            },
            "Level Main.json: /objects/0/components/1/radius: 3e+38 is out of range: radius takes 0 to 1000"},
        Refusal{"AHingeJoinedToItsOwnBody",
                [](ModdedGame& g) {
                    addFirst(g, R"({"name": "Hinged", "components": [{"type": "Rigidbody2D"},
                                    {"type": "HingeJoint2D", "connectedBody": "/Hinged"}]})");
                },
                "Level Main.json: /objects/0/components/1/connectedBody: names the hinge's own body"},
        // std::bad_alloc after half a minute.
        Refusal{"ARopeOfTwoBillionPoints",
                [](ModdedGame& g) {
                    addFirst(g, R"({"name": "Rope", "components": [{"type": "LineRenderer"},
                                    {"type": "Rope", "segmentLength": 2000000000}]})");
                },
                "Level Main.json: /objects/0/components/1/segmentLength: 2000000000 is out of range: "
                "segmentLength takes 0 to 1000"},
        // No end: each area is within its own limit, the level is not.
        Refusal{
            "AThousandAreasOfAThousandEnemies",
            [](ModdedGame& g) {
                editLevel(g, [](json& level) {
                    component(object(level, "Enemies"), "EnemyController")["circleAreas"] = json::array_t(
                        1000, {{"circleAreaPosition", {0, 5}}, {"radius", 3}, {"numberOfEnemies", 1000}});
                });
            },
            "Level 01.json: /objects/1/components/0/circleAreas: the areas ask for 1000000 enemies in all; a "
            "level takes at most 5000"},
        // A stack overflow (under ASan already at 3,000).
        Refusal{"AChainOfTenThousandTemplates",
                [](ModdedGame& g) {
                    for (int i = 0; i < 10000; ++i)
                        g.dir.write(
                            "assets/chain/" + std::to_string(i) + ".json",
                            R"({"format": 1, "object": {"name": "Link", "children": [{"template": "chain/)" +
                                std::to_string(i + 1) + R"("}]}})");
                    g.dir.write("assets/chain/10000.json", R"({"format": 1, "object": {"name": "End"}})");
                    addFirst(g, R"({"template": "chain/0"})");
                },
                "templates may stand at most 16 deep"},
        // Messages.
        Refusal{"AWrongComponentReferenceInABase",
                [](ModdedGame& g) {
                    editLevel(g, [](json&) {});
                    g.editTemplate("levels/ChallengeLevel", [](json& base) {
                        component(object(base, "Canvas"), "GameVariables")["levelText"] =
                            "/Canvas/Hud/CoinIcon";
                    });
                },
                "ChallengeLevel.json: /objects/9/components/1/levelText: object '/Canvas/Hud/CoinIcon' has "
                "no Text"},
        Refusal{"AFieldNameOfAMegabyte",
                [](ModdedGame& g) {
                    g.editScene(
                        [](json& s) { component(object(s, "Enemies"), "EnemyWaveController")[kHuge] = 1; });
                },
                "/" + kHugeShown + ": unknown field '" + kHugeShown + "' on EnemyWaveController"},
        Refusal{"ARecordFieldNameOfAMegabyte",
                [](ModdedGame& g) {
                    editLevel(g, [](json& level) {
                        component(object(level, "Enemies"), "EnemyController")["circleAreas"][0][kHuge] = 1;
                    });
                },
                "unknown field '" + kHugeShown + "' of EnemyCreaterInCircle"},
        Refusal{"AComponentTypeOfAMegabyte",
                [](ModdedGame& g) {
                    g.editScene([](json& s) {
                        component(object(s, "Enemies"), "EnemyWaveController")["type"] = kHuge;
                    });
                },
                "unknown component type '" + kHugeShown + "'"},
        Refusal{"AnObjectKeyOfAMegabyte",
                [](ModdedGame& g) { g.editScene([](json& s) { object(s, "Enemies")[kHuge] = 1; }); },
                "unknown object key '" + kHugeShown + "'"},
        Refusal{"ATemplatePathOfAMegabyte",
                [](ModdedGame& g) {
                    g.editScene(
                        [](json& s) { child(object(s, "Canvas"), "CrashPanel")["template"] = kHuge; });
                },
                "template '" + kHugeShown + "' not found (no " + kHugeShown + ".json under the assets)"},
        Refusal{"AReferencePathOfAMegabyte",
                [](ModdedGame& g) {
                    g.editScene([](json& s) {
                        component(object(s, "Enemies"), "EnemyWaveController")["circleBackground"] =
                            "/" + kHuge;
                    });
                },
                "no object at path '/" + std::string(79, 'x') + "...'"},
        Refusal{"ABasePathOfAMegabyte",
                [](ModdedGame& g) { g.editScene([](json& s) { s["base"] = kHuge; }); },
                "scene base '" + kHugeShown + "' not found"},
        Refusal{"ABuildListNameOfAMegabyte",
                [](ModdedGame& g) {
                    editBuildList(g, [](json& list) { list["scenes"].push_back(kHuge); });
                    g.scene = "42";
                },
                "scenes/" + kHugeShown + ".json: no such scene"},
        // The build list is a data file like the others.
        Refusal{"ABuildListWithoutAFormat",
                [](ModdedGame& g) { editBuildList(g, [](json& list) { list.erase("format"); }); },
                "build.json: /: missing \"format\" (this build reads format 1)"},
        Refusal{"ABuildListOfANewerFormat",
                [](ModdedGame& g) { editBuildList(g, [](json& list) { list["format"] = 2; }); },
                "build.json: /: format 2 is not readable by this build"},
        // What a component keeps for itself as it runs; setting it could only throw the run off.
        Refusal{
            "ARuntimeFieldInTheArena",
            [](ModdedGame& g) {
                g.editScene([](json& s) {
                    component(object(s, "Enemies"), "EnemyWaveController")["numberOfEnemies"] = 3;
                });
            },
            "Level Main.json: /objects/7/components/0/numberOfEnemies: numberOfEnemies is runtime state of "
            "EnemyWaveController, set as it runs; scene data may not set it"},
        Refusal{"ARuntimeFieldInTheVehicle",
                [](ModdedGame& g) {
                    g.editScene([](json&) {});
                    g.editTemplate("player/Tank", [](json& t) {
                        component(t["object"], "Rope")["ropeSegments"] = json::array();
                    });
                },
                "Tank.json: /object/components/4/ropeSegments: ropeSegments is runtime state of Rope"},
        Refusal{"ARuntimeFieldOfASound",
                [](ModdedGame& g) {
                    g.editScene([](json& s) {
                        component(object(s, "Audio"), "AudioManager")["sounds"][0]["source"] = nullptr;
                    });
                },
                "Level Main.json: /objects/4/components/0/sounds/0/source: source is runtime state of Sound"},
        // What follows a NUL used to go unread.
        Refusal{"BytesAfterANul",
                [](ModdedGame& g) {
                    g.editSceneText("\"objects\": [", std::string("\"objects\": [\0", 13) + "{\"name\": 3},");
                },
                "Level Main.json: malformed JSON at line 4, column 15: a NUL byte"}),
    [](const auto& info) { return std::string(info.param.name); });

// A sprite, a sound or a click operation named by a megabyte is only a warning, and the warning shows
// the name cut as a message cuts values.
TEST(BadData, NamesOfAMegabyteAreCutInWarnings) {
    ModdedGame game;
    game.editScene([](json& s) {
        json& pause = child(child(object(s, "Canvas"), "Hud"), "Pause");
        component(child(pause, "Icon"), "Image")["sprite"] = "sprites/" + kHuge + ".svg";
        for (auto& sound : component(object(s, "Audio"), "AudioManager")["sounds"])
            if (sound["name"] == "GameMusic") sound["clip"] = "sounds/" + kHuge + ".wav";
        auto& clicks = component(pause, "Button")["onClick"];
        clicks.push_back({{"target", "/PauseMenu"}, {"component", kHuge}, {"operation", "PauseGame"}});
        clicks.push_back({{"target", "/PauseMenu"}, {"component", "PauseMenu"}, {"operation", kHuge}});
    });
    const auto script = game.dir.write("s.txt", "30 click /Canvas/Hud/Pause\n");
    const auto shot = game.dir.path() / "shot.png";
    engine::LogCapture log;
    // The screenshot has the sprite drawn, and so looked for.
    ASSERT_EQ(game.run({"--frames", "40", "--script", script.string(), "--screenshot", shot.string()}), 0);
    const std::string x10(10, 'x');
    for (const std::string& expected :
         {"sprite 'sprites/" + x10, "sound clip sounds/" + x10, "has no " + x10, "with an operation '" + x10})
        EXPECT_EQ(std::count_if(log.warnings().begin(), log.warnings().end(),
                                [&](const std::string& w) {
                                    return w.find(expected) != std::string::npos &&
                                           w.find("x...") != std::string::npos;
                                }),
                  1)
            << expected;
    for (const std::string& w : log.warnings())
        EXPECT_LT(w.size(), 400u) << w.substr(0, 400);
}

// A level may change what its base wrote, lists included: a second action on the HUD's pause button of
// levels/ChallengeLevel, or a list of references the base set. The loader used to keep the base's
// pending references as pointers into the list, which the level's longer list had moved: a
// heap-use-after-free, a segfault in the optimised build.
TEST(BadData, ALevelThatRewritesAListItsBaseSetLoadsAndPlays) {
    // A level that adds a sound to its pause button.
    {
        ModdedGame game;
        game.scene = "Level 01";
        game.editTemplate("scenes/Level 01", [](json& level) {
            level["objects"].push_back(
                json::parse(R"({"name": "Canvas", "children": [{"name": "Hud", "children": [
                {"name": "Pause", "components": [{"type": "Button", "onClick": [
                    {"target": "/PauseMenu", "component": "PauseMenu", "operation": "PauseGame"},
                    {"target": "/Audio", "component": "AudioManager", "operation": "Play", "argument": "text",
                     "textArg": "LevelWonSound"}]}]}]}]})"));
        });
        const auto script = game.dir.write("s.txt", "30 click /Canvas/Hud/Pause\n");
        const auto dump = game.dir.path() / "end.json";
        ASSERT_EQ(game.run({"--frames", "40", "--script", script.string(), "--dump", dump.string()}), 0);
        const json end = readJson(dump);
        EXPECT_EQ(end["timeScale"], 0.0) << "the level's pause button paused the game";
        bool sounded = false;
        for (const auto& s : end["sounds"])
            if (s["clip"] == "LevelWonSound") sounded = s["playing"].get<bool>();
        EXPECT_TRUE(sounded) << "and played the level's sound";
        for (const auto& o : end["objects"])
            if (o["path"] == "/Canvas/Hud/Pause")
                for (const auto& c : o["components"])
                    if (c["type"] == "Button") {
                        ASSERT_EQ(c["fields"]["onClick"].size(), 2u);
                        EXPECT_EQ(c["fields"]["onClick"][0]["target"], "/PauseMenu");
                        EXPECT_EQ(c["fields"]["onClick"][1]["target"], "/Audio");
                    }
    }
    // The arena as a base, whose wave controller's list of chasers a scene standing on it rewrites.
    {
        ModdedGame game;
        json arena = readJson(testsupport::gameAssets() / "scenes" / "Level Main.json");
        component(object(arena, "Enemies"), "EnemyWaveController")["redEnemies"] = {"/Pivot"};
        game.dir.write("assets/levels/Arena.json", arena.dump(1));
        game.dir.write("assets/scenes/Level Main.json", R"({"format": 1, "base": "levels/Arena", "objects": [
            {"name": "Enemies", "components": [{"type": "EnemyWaveController",
             "redEnemies": ["/Pivot", "/Main Camera", "/Pivot", "/Main Camera"]}]}]})");
        const auto dump = game.dir.path() / "end.json";
        ASSERT_EQ(game.run({"--autoplay", "--frames", "900", "--dump", dump.string()}), 0);
        EXPECT_GE(readJson(dump)["counters"]["EnemyWaveController.highScore"].get<int>(), 1) << "it plays";
    }
}

// A sprite or a sound that is not there is only looks and noise: a warning naming it, and the game
// runs, draws and plays on.
TEST(BadData, MissingSpriteAndSoundWarnByNameAndTheGamePlaysOn) {
    ModdedGame game;
    game.editScene([](json& s) {
        for (auto& sound : component(object(s, "Audio"), "AudioManager")["sounds"])
            if (sound["name"] == "GameMusic") sound["clip"] = "sounds/Nope.wav";
    });
    game.editTemplate("player/Tank", [](json& t) {
        for (auto& c : t["object"]["components"])
            if (c["type"] == "SpriteRenderer") c["sprite"] = "sprites/player/Nope.svg";
    });
    auto shot = game.dir.path() / "shot.png";
    auto dump = game.dir.path() / "end.json";
    engine::LogCapture log;
    ASSERT_EQ(
        game.run({"--autoplay", "--frames", "600", "--screenshot", shot.string(), "--dump", dump.string()}),
        0);
    EXPECT_TRUE(log.contains("sprites/player/Nope.svg"));
    EXPECT_TRUE(log.contains("sounds/Nope.wav"));
    EXPECT_GT(fs::file_size(shot), 0u);
    EXPECT_GT(readJson(dump)["counters"]["EnemyWaveController.highScore"].get<int>(), 0)
        << "the invisible vehicle still tows the ball through the enemies";
}

namespace {

/// Labels the game's code never touches, added on top of the arena's user interface: bold ones in
/// magenta and regular ones in cyan, each at two sizes, colours nothing else in the game has, so each
/// font's text shows in a screenshot as pixels of its colour.
void addFontProbes(json& scene) {
    auto label = [](const char* name, float y, int size, bool bold) {
        return json{{"name", name},
                    {"components",
                     {{{"type", "RectLayout"},
                       {"anchorMin", {0.5, 0.5}},
                       {"anchorMax", {0.5, 0.5}},
                       {"anchoredPosition", {0, y}},
                       {"sizeDelta", {1000, 240}}},
                      {{"type", "Text"},
                       {"text", "MWM"},
                       {"fontSize", size},
                       {"bold", bold},
                       {"color", bold ? "#ff00ff" : "#00ffff"}}}}};
    };
    auto& canvas = object(scene, "Canvas")["children"];
    canvas.push_back(label("Bold Probe", 450, 200, true));
    canvas.push_back(label("Small Bold Probe", 200, 60, true));
    canvas.push_back(label("Regular Probe", -50, 200, false));
    canvas.push_back(label("Small Regular Probe", -300, 60, false));
}

/// Pixels of a PNG clearly of one colour (magenta: bold text, cyan: regular); -1 when unreadable.
struct TextPixels {
    int bold = -1, regular = -1;
};
TextPixels textPixels(const fs::path& png) {
    TextPixels n;
    SDL_Surface* raw = IMG_Load(png.string().c_str());
    if (!raw) return n;
    SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(raw);
    n = {0, 0};
    for (int y = 0; y < s->h; ++y)
        for (int x = 0; x < s->w; ++x) {
            Uint32 p = static_cast<const Uint32*>(s->pixels)[y * (s->pitch / 4) + x];
            int r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
            n.bold += r > 220 && g < 40 && b > 220;
            n.regular += r < 40 && g > 220 && b > 220;
        }
    SDL_FreeSurface(s);
    return n;
}

/// The program's own pieces (autoplay, a headless display, silent sound, the ad service) on asset folders
/// that the command line cannot give, since the program always adds the generated assets, fonts included.
/// Draws every half second like a slow screen and writes screenshots at frames 300 and 600.
void playOn(std::vector<fs::path> roots, const fs::path& prefs, const fs::path& shot300,
            const fs::path& shot600) {
    engine::Engine::Options o;
    o.assetRoots = std::move(roots);
    o.prefsPath = prefs.string();
    o.seed = 5;
    engine::Engine e(std::move(o));
    e.addSystem(std::make_unique<Autoplay>(5));
    auto* display = e.addSystem(engine::Display::create(true, 540, 960));
    e.input().setScreenSize(540, 960);
    e.addSystem(engine::AudioSystem::create(engine::AudioSystem::Mode::Silent));
    e.addSystem(std::make_unique<engine::AdService>(
        e, engine::AdConfig::load(engine::AdConfig::locate(testsupport::gameAssets()))));
    e.loadSceneNow("Level Main");
    for (int frame = 1; frame <= 600; ++frame) {
        e.input().beginFrame();
        e.frame(1.0f / 60.0f);
        if (frame % 30 == 0) display->draw(e);
        if (frame == 300) display->saveScreenshot(shot300.string());
    }
    display->saveScreenshot(shot600.string());
}

} // namespace

// The fonts are assets like any other: a font that is missing or will not open is one warning naming
// its file, however many labels and sizes ask for it, and the game plays on with no text in that font.
// The shipped fonts are the control case: every label shows and nothing is said.
TEST(BadData, MissingOrDamagedFontIsOneWarningByNameAndThenNoText) {
    struct Case {
        const char* what;
        const char* boldFile;              // what the mod puts at fonts/DejaVuSans-Bold.ttf; null: nothing
        bool fontsAnywhere;                // false: not even the generated assets hold the fonts
        std::vector<std::string> warnings; // one warning containing each, and no other
        bool boldDrawn, regularDrawn;
    };
    const Case cases[] = {
        {"as shipped", nullptr, true, {}, true, true},
        {"missing",
         nullptr,
         false,
         {"font fonts/DejaVuSans-Bold.ttf is not in the assets",
          "font fonts/DejaVuSans.ttf is not in the assets"},
         false,
         false},
        {"damaged bold",
         "not a font",
         true,
         {"assets/fonts/DejaVuSans-Bold.ttf could not be opened"},
         false,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ModdedGame game;
        game.editScene(addFontProbes);
        if (c.boldFile) game.dir.write("assets/fonts/DejaVuSans-Bold.ttf", c.boldFile);
        const fs::path shot300 = game.dir.path() / "300.png", shot600 = game.dir.path() / "600.png";
        engine::LogCapture log;
        if (c.fontsAnywhere) {
            // The real program, drawing only for its screenshots.
            auto script = game.dir.write("s.txt", "300 screenshot " + shot300.string() + "\n");
            ASSERT_EQ(game.run({"--autoplay", "--frames", "600", "--script", script.string(), "--screenshot",
                                shot600.string()}),
                      0);
        } else {
            // Everything the program would find but the fonts.
            const fs::path generated = game.dir.path() / "generated";
            fs::copy(testsupport::generatedAssets(), generated, fs::copy_options::recursive);
            fs::remove_all(generated / "fonts");
            playOn({game.dir.path() / "assets", testsupport::gameAssets(), generated}, game.prefs, shot300,
                   shot600);
        }

        std::string said;
        for (const auto& w : log.warnings())
            said += "\n  " + w;
        EXPECT_EQ(log.warnings().size(), c.warnings.size()) << said;
        for (const std::string& expected : c.warnings)
            EXPECT_EQ(
                std::count_if(log.warnings().begin(), log.warnings().end(),
                              [&](const std::string& w) { return w.find(expected) != std::string::npos; }),
                1)
                << expected << said;
        for (const fs::path& shot : {shot300, shot600}) {
            SCOPED_TRACE(shot.filename().string());
            const TextPixels n = textPixels(shot);
            if (c.boldDrawn)
                EXPECT_GT(n.bold, 1000);
            else
                EXPECT_EQ(n.bold, 0);
            if (c.regularDrawn)
                EXPECT_GT(n.regular, 1000);
            else
                EXPECT_EQ(n.regular, 0);
        }
        EXPECT_GE(engine::Prefs::open(game.prefs.string())->getInt("coin", 0), 3) << "the game played on";
    }
}
