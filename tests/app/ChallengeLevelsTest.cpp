#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/CircleCollider2D.h"
#include "engine/prefs/Prefs.h"
#include "engine/scene/Assets.h"
#include "engine/scene/Engine.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/gameplay/GameManager.h"
#include "game/gameplay/InitInverted2DEdges.h"
#include "game/gameplay/PlayerMovement.h"
#include "game/modes/EnemyController.h"
#include "game/modes/MyTime.h"
#include "game/state/Catalogue.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <optional>
#include <string_view>

// The forty challenge levels as shipped: where they sit in the build, what they stand on, and that
// each is fair at its start.

namespace {

std::unique_ptr<engine::Engine> gameEngine() {
    return testsupport::makeEngine({testsupport::gameAssets(), testsupport::generatedAssets()});
}

std::string sceneOf(int level) {
    char name[16];
    std::snprintf(name, sizeof name, "Level %02d", level);
    return name;
}

} // namespace

TEST(ChallengeLevels, LevelNIsBuildIndexNPlusOneAndStandsOnTheSharedBase) {
    auto e = gameEngine();
    const auto& list = e->assets().buildList();
    ASSERT_EQ(list.size(), 42u);
    for (int level = 1; level <= game::EnemyController::kLastLevel; ++level) {
        EXPECT_EQ(list[static_cast<std::size_t>(level + 1)], sceneOf(level));
        auto doc = nlohmann::json::parse(testsupport::readFile(*e->assets().sceneFile(sceneOf(level))));
        EXPECT_EQ(doc.value("base", ""), "levels/ChallengeLevel") << sceneOf(level);
    }
}

// Whatever vehicle the player drives, a second of driving from the start (turning as it likes) cannot
// reach an enemy, wherever in its area the enemy lands; and every area lies inside its arena.
TEST(ChallengeLevels, NoEnemyIsWithinReachOfTheFirstSecondAndEveryAreaFitsTheArena) {
    auto e = gameEngine();
    float fastest = 0.0f, widest = 0.0f;
    for (std::string_view vehicle : game::Catalogue::vehicles) {
        engine::GameObject* t = e->assets().loadTemplate("player/" + std::string(vehicle));
        fastest = std::max(fastest, t->getComponent<game::PlayerMovement>()->speed);
        engine::Vec2 size = t->getComponent<engine::BoxCollider2D>()->size;
        widest = std::max(widest, 0.5f * std::hypot(size.x, size.y));
    }
    float enemy = e->assets().loadTemplate("enemies/Enemy")->getComponent<engine::CircleCollider2D>()->radius;
    const float reach = fastest * 1.0f + widest + enemy;

    for (int level = 1; level <= game::EnemyController::kLastLevel; ++level) {
        e->loadSceneNow(sceneOf(level));
        engine::Vec2 start =
            e->findWithTag("GameManager")->getComponent<game::GameManager>()->playerStartPosition.xy();
        engine::GameObject* arena = e->findByPath("/Arena");
        float arenaRadius = arena->localScale().x *
                            e->findByPath("/Arena/Edge")->getComponent<game::InitInverted2DEdges>()->Radius;
        auto* controller = e->findByPath("/Enemies")->getComponent<game::EnemyController>();
        ASSERT_FALSE(controller->circleAreas.empty()) << sceneOf(level);
        EXPECT_GT(e->findWithTag("TimeText")->getComponent<game::MyTime>()->timeLimit, 10.0f)
            << sceneOf(level);
        for (const auto& area : controller->circleAreas) {
            EXPECT_GT((area.circleAreaPosition - start).length() - area.radius, reach)
                << sceneOf(level) << ": the area at (" << area.circleAreaPosition.x << ", "
                << area.circleAreaPosition.y << ")";
            EXPECT_LE(area.circleAreaPosition.length() + area.radius, arenaRadius - 1.0f)
                << sceneOf(level) << ": the area at (" << area.circleAreaPosition.x << ", "
                << area.circleAreaPosition.y << ") leaves no room inside the arena";
            EXPECT_GT(area.numberOfEnemies, 0) << sceneOf(level);
        }
    }
}

namespace {

struct PanelLook {
    const char* panel;
    const char* mode;
    engine::Color image, first;
    /// The second label's colour, or nothing where it keeps its authored one.
    std::optional<engine::Color> second;
};

const engine::Color kLightGreen{0.1568f, 0.7725f, 0.0901f, 1.0f};
const engine::Color kDarkGreen{0.098f, 0.4352f, 0.0549f, 1.0f};
// The dark theme's panel text: lighter than 0.7547, which read at 3.5:1 on the dark green.
const engine::Color kLightGrey{0.9547f, 0.9547f, 0.9547f, 1.0f};
const engine::Color kDarkGrey{0.196f, 0.196f, 0.196f, 1.0f};

class ChallengePanelTheme : public ::testing::TestWithParam<PanelLook> {};

} // namespace

// The shipped panels: their image on their own object, their title as the first label, the won
// panel's bonus line as the second.
TEST_P(ChallengePanelTheme, TheShippedPanelsTakeTheThemesColours) {
    const PanelLook& c = GetParam();
    auto e = gameEngine();
    e->prefs().setString("selectedMode", c.mode);
    e->loadSceneNow("Level 01");
    std::string path = std::string("/Canvas/") + c.panel;
    std::vector<engine::Text*> labels;
    e->findByPath(path)->getComponentsInChildren<engine::Text>(labels, true);
    ASSERT_GE(labels.size(), 2u);
    engine::Color authored = labels[1]->color;
    e->findByPath(path)->setActive(true);
    // Past the panel's fade-in, which animates the image's alpha.
    testsupport::runFrames(*e, 30);
    EXPECT_EQ(e->findByPath(path)->getComponent<engine::Image>()->color, c.image);
    EXPECT_EQ(labels[0]->color, c.first);
    EXPECT_EQ(labels[1]->color, c.second.value_or(authored));
}

INSTANTIATE_TEST_SUITE_P(
    Panels, ChallengePanelTheme,
    ::testing::Values(PanelLook{"TimePanel", "Light", kLightGreen, kDarkGrey, std::nullopt},
                      PanelLook{"TimePanel", "Dark", kDarkGreen, kLightGrey, std::nullopt},
                      PanelLook{"LevelWonPanel", "Light", kLightGreen, kDarkGrey, std::nullopt},
                      PanelLook{"LevelWonPanel", "Dark", kDarkGreen, kLightGrey, kLightGrey}),
    [](const auto& info) { return std::string(info.param.panel) + info.param.mode; });

namespace {

struct LadderCase {
    const char* why;
    int played, stored;
    /// The stored level after the win.
    int after;
};

class ChallengeLadder : public ::testing::TestWithParam<LadderCase> {};

} // namespace

// The label names the level being played and a win moves the ladder to the level after it, never back:
// from the menu the two agree, but the won panel's restart plays a level again with the next one stored.
TEST_P(ChallengeLadder, TheLabelShowsTheLevelPlayedAndAWinStoresTheOneAfterIt) {
    const LadderCase& c = GetParam();
    auto e = gameEngine();
    e->prefs().setInt("isChallange", 1);
    e->prefs().setInt("level", c.stored);
    e->loadSceneNow(sceneOf(c.played));
    testsupport::runFrames(*e, 1);
    char label[16];
    std::snprintf(label, sizeof label, "Level : %02d", c.played);
    EXPECT_EQ(e->findByPath("/Canvas/Hud/Level")->getComponent<engine::Text>()->text, label);

    auto* controller = e->findByPath("/Enemies")->getComponent<game::EnemyController>();
    int total = 0;
    for (const auto& area : controller->circleAreas)
        total += area.numberOfEnemies;
    game::EnemyController::enemiesKilled = static_cast<float>(total);
    testsupport::runFrames(*e, 1);
    EXPECT_TRUE(e->findByPath("/Canvas/LevelWonPanel")->activeSelf());
    EXPECT_EQ(e->prefs().getInt("level", 0), c.after);
}

INSTANTIATE_TEST_SUITE_P(Wins, ChallengeLadder,
                         ::testing::Values(LadderCase{"FromTheMenu", 9, 9, 10},
                                           LadderCase{"RestartedAfterItsWin", 9, 10, 10},
                                           LadderCase{"AnEarlierLevelAgain", 2, 30, 30},
                                           LadderCase{"TheLast", 40, 40, 40}),
                         [](const auto& info) { return std::string(info.param.why); });
