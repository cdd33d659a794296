#include "engine/core/Log.h"
#include "engine/scene/Assets.h"
#include "engine/scene/ComponentType.h"
#include "engine/scene/Engine.h"
#include "support/TestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <set>
#include <sstream>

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

using FieldsByType = std::map<std::string, std::set<std::string>>;

/// The runtime fields of `fields` under `owner`, and those of the records that data reaches through the
/// others (an entry of a list of sounds).
void collectRuntime(const std::string& owner, const std::vector<engine::Field>& fields, FieldsByType& out) {
    for (const engine::Field& f : fields) {
        if (f.runtime) {
            out[owner].insert(f.name);
            continue;
        }
        const engine::FieldType* type = f.type;
        if (const auto* list = dynamic_cast<const engine::ArrayFieldType*>(type)) type = list->elementType();
        if (const auto* record = dynamic_cast<const engine::RecordType*>(type))
            collectRuntime(record->recordName, record->fields, out);
    }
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

// docs/scene-format.md says which fields data may not set; it names exactly those the field table marks
// as runtime state, so a field marked or unmarked later cannot leave the page behind.
TEST(GameData, TheSceneFormatNamesEveryFieldDataMayNotSet) {
    FieldsByType marked;
    for (const engine::ComponentType* type : engine::ComponentType::all())
        collectRuntime(type->name, type->fields, marked);
    ASSERT_TRUE(marked.count("Rope")) << "the game's types are registered";

    std::istringstream page(
        testsupport::readFile(testsupport::gameAssets().parent_path() / "docs" / "scene-format.md"));
    FieldsByType listed;
    bool inSection = false;
    const std::regex row(R"(^\| `(\w+)` \| (.*) \|$)"), name(R"(`(\w+)`)");
    for (std::string line; std::getline(page, line);) {
        if (line.starts_with("#")) inSection = line == "### What data may set";
        std::smatch m;
        if (!inSection || !std::regex_match(line, m, row)) continue;
        const std::string fields = m[2];
        for (auto it = std::sregex_iterator(fields.begin(), fields.end(), name); it != std::sregex_iterator();
             ++it)
            listed[m[1]].insert((*it)[1]);
    }
    EXPECT_EQ(listed, marked);
}
