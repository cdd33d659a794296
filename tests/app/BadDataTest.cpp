#include "platform/Log.h"
#include "platform/Prefs.h"
#include "support/TestSupport.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

// Damaged preference files themselves are covered by tests/platform/PrefsTest.cpp; here the whole
// program meets bad data. A missing font is not staged: the fonts are fixed system paths
// (platform/FontCache.h) that no asset folder or option can point elsewhere.

using nlohmann::json;
namespace fs = std::filesystem;

namespace {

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
        std::vector<std::string> args = {"--headless", "--assets",     (dir.path() / "assets").string(),
                                         "--prefs",    prefs.string(), "--seed",
                                         "5"};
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
        EXPECT_NE(err.find(c.expected), std::string::npos) << err;
        EXPECT_NE(err.find("towsmash: error: "), std::string::npos) << err;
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
