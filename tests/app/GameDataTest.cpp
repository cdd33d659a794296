#include "engine/core/Log.h"
#include "engine/scene/Assets.h"
#include "engine/scene/Engine.h"
#include "support/TestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {
std::vector<std::string> filesUnder(const std::string& folder) {
    std::vector<std::string> out;
    for (const auto& entry : fs::recursive_directory_iterator(testsupport::gameAssets() / folder))
        if (entry.path().extension() == ".json" && entry.path().filename() != "build.json")
            out.push_back(
                entry.path().lexically_relative(testsupport::gameAssets()).replace_extension().string());
    std::sort(out.begin(), out.end());
    return out;
}
} // namespace

// Every shipped scene loads and plays a second headless without a single warning: a typo in a field,
// a sprite path or a sound name shows up here rather than in front of a player.
TEST(GameData, EveryShippedSceneRunsWithoutWarnings) {
    auto scenes = filesUnder("scenes");
    ASSERT_FALSE(scenes.empty());
    testsupport::TempDir dir;
    for (const auto& scene : scenes) {
        engine::LogCapture log;
        std::string name = fs::path(scene).filename().string();
        // The screenshot draws a frame, so every sprite and font the scene shows is loaded too.
        EXPECT_EQ(testsupport::runGame({"--headless", "--scene", name, "--frames", "60", "--prefs", "",
                                        "--screenshot", (dir.path() / "shot.png").string()}),
                  0)
            << name;
        EXPECT_TRUE(log.warnings().empty())
            << name << ": " << (log.warnings().empty() ? "" : log.warnings()[0]);
    }
}

TEST(GameData, EveryTemplateLoadsAndTheBuildListNamesRealScenes) {
    auto e = testsupport::makeEngine({testsupport::gameAssets(), testsupport::generatedAssets()});
    for (const char* folder : {"player", "circle", "enemies", "particles", "ui"})
        for (const auto& path : filesUnder(folder))
            EXPECT_NO_THROW(e->assets().loadTemplate(path)) << path;
    for (const auto& name : e->assets().buildList())
        EXPECT_TRUE(e->assets().sceneFile(name)) << name;
    ASSERT_GE(e->assets().buildList().size(), 2u);
    EXPECT_EQ(e->assets().buildList()[0], "Main Menu") << "the game starts in the menu";
    EXPECT_EQ(e->assets().buildList()[1], "Level Main");
}
