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
    void editTemplate(const std::string& path, const std::function<void(json&)>& edit) const {
        json t = readJson(testsupport::gameAssets() / (path + ".json"));
        edit(t);
        dir.write("assets/" + path + ".json", t.dump(1));
    }
    int run(std::vector<std::string> extra, std::string* err = nullptr) const {
        // The edits are the arena's, so the game starts there rather than in the menu.
        std::vector<std::string> args = {"--headless", "--assets",     (dir.path() / "assets").string(),
                                         "--prefs",    prefs.string(), "--seed",
                                         "5",          "--scene",      "Level Main"};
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
        ModdedGame game;
        c.stage(game);
        {
            auto p = engine::Prefs::open(game.prefs.string());
            p->setInt("coin", 123);
            p->setInt("highestScore", 45);
        }
        std::string err;
        EXPECT_EQ(game.run({"--autoplay", "--frames", "30"}, &err), 3);
        EXPECT_NE(err.find(c.expected), std::string::npos) << err.substr(0, 2000);
        EXPECT_NE(err.find("towsmash: error: "), std::string::npos) << err.substr(0, 2000);
        EXPECT_LT(err.size(), 600u) << "a message quotes no value in full: " << err.substr(0, 2000);
        auto p = engine::Prefs::open(game.prefs.string());
        EXPECT_EQ(p->getInt("coin", 0), 123);
        EXPECT_EQ(p->getInt("highestScore", 0), 45);
        EXPECT_TRUE(game.movedAside().empty());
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
