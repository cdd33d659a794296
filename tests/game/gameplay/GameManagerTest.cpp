/*
 * Runs GameManager in fixture levels and checks how it turns stored settings into a scene. On load
 * it spawns a vehicle and a ball from templates chosen by the prefs, so the tests write the prefs
 * first and then load. Later tests call its methods directly: GameOver() fills and shows the
 * panel, while RestartScene() and LoadFirstScene() are followed by a frame that carries out the
 * load.
 */
#include "game/gameplay/GameManager.h"
#include "engine/core/DataError.h"
#include "engine/core/Log.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/LineRenderer.h"
#include "engine/scene/Engine.h"
#include "engine/ui/Text.h"
#include "game/audio/AudioManager.h"
#include "game/gameplay/PlayerMovement.h"
#include "game/gameplay/Rope.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <optional>

using namespace game;

namespace {

std::unique_ptr<engine::Engine> levelEngine() {
    return testsupport::makeEngine(
        {testsupport::fixtures() / "gameplay", testsupport::gameAssets(), testsupport::generatedAssets()});
}

struct SizeCase {
    std::optional<int> circleSize; // nothing stored when empty
    float ballScale;
    int ropePoints;
};

class GameManagerSpawn : public ::testing::TestWithParam<SizeCase> {};

TEST_P(GameManagerSpawn, BallScaleFollowsTheStoredSizeInQuartersAndRopePointsInWholeSteps) {
    auto e = levelEngine();
    if (GetParam().circleSize) e->prefs().setInt("circleSize", *GetParam().circleSize);
    e->loadSceneNow("Level");

    engine::GameObject* ball = e->findWithTag("Circle");
    ASSERT_NE(ball, nullptr);
    EXPECT_EQ(ball->name(), "Orange");
    EXPECT_FLOAT_EQ(ball->localScale().x, GetParam().ballScale);
    EXPECT_FLOAT_EQ(ball->localScale().y, GetParam().ballScale);
    // Only x and y take the scale.
    EXPECT_EQ(ball->localScale().z, 1.0f);

    engine::GameObject* vehicle = e->findWithTag("Player");
    ASSERT_NE(vehicle, nullptr);
    e->frame(0.001f); // builds and draws the rope, no physics step yet
    EXPECT_EQ(vehicle->getComponent<Rope>()->segments().size(),
              static_cast<std::size_t>(GetParam().ropePoints));
    EXPECT_EQ(vehicle->getComponent<engine::LineRenderer>()->positionCount(), GetParam().ropePoints);
}

// The scales follow 2 + size / 40 and the points 14 + size / 20 with the fraction dropped. Size 39
// gives 2.975 and 14 + 1 = 15, size 40 gives 3.0 and 16, so the two sit on either side of a step.
// An unset size counts as 10.
INSTANTIATE_TEST_SUITE_P(Sizes, GameManagerSpawn,
                         ::testing::Values(SizeCase{std::nullopt, 2.25f, 14}, SizeCase{10, 2.25f, 14},
                                           SizeCase{20, 2.5f, 15}, SizeCase{30, 2.75f, 15},
                                           SizeCase{39, 2.975f, 15}, SizeCase{40, 3.0f, 16},
                                           SizeCase{79, 3.975f, 17}, SizeCase{100, 4.5f, 19},
                                           SizeCase{400, 12.0f, 34}));

TEST(GameManager, SpawnsTheDefaultVehicleAtTheStartPositionWithTheTemplatesRotation) {
    auto e = levelEngine();
    e->loadSceneNow("Level");
    engine::GameObject* vehicle = e->findWithTag("Player");
    ASSERT_NE(vehicle, nullptr);
    EXPECT_EQ(vehicle->name(), "Tank");
    EXPECT_EQ(vehicle->position(), (engine::Vec3{1.0f, 2.0f, 0.0f}));
    EXPECT_EQ(vehicle->rotation(), 0.0f);

    auto* manager = e->findWithTag("GameManager")->getComponent<GameManager>();
    // The manager keeps the templates, which are not scene objects and never found by tag.
    ASSERT_TRUE(manager->player);
    EXPECT_NE(manager->player.get(), vehicle);
    EXPECT_EQ(manager->player->engine(), nullptr);
    EXPECT_EQ(manager->circle->engine(), nullptr);
    EXPECT_EQ(e->findAllWithTag("Player").size(), 1u);
    EXPECT_EQ(e->findAllWithTag("Circle").size(), 1u);
}

TEST(GameManager, SpawnsTheStoredVehicleAndBallWithTheirTuning) {
    auto e = levelEngine();
    e->prefs().setString("selectedVehicle", "Jet");
    e->prefs().setString("selectedCircle", "Glasses");
    e->loadSceneNow("Level");
    engine::GameObject* vehicle = e->findWithTag("Player");
    ASSERT_NE(vehicle, nullptr);
    EXPECT_EQ(vehicle->name(), "Jet");
    EXPECT_FLOAT_EQ(vehicle->getComponent<PlayerMovement>()->speed, 7.5f);
    EXPECT_EQ(e->findWithTag("Circle")->name(), "Glasses");
}

struct BadNameCase {
    const char* key;
    const char* value;
    const char* tag;
    const char* spawned;
};

class GameManagerBadName : public ::testing::TestWithParam<BadNameCase> {};

// The level still loads after a bad name. The warning must hold both the value and its key, so
// that a reader of the log can tell which setting it came from.
TEST_P(GameManagerBadName, StoredNameOutsideTheCatalogueFallsBackWithAWarningNamingIt) {
    const BadNameCase& c = GetParam();
    auto e = levelEngine();
    e->prefs().setString(c.key, c.value);
    engine::LogCapture log;
    e->loadSceneNow("Level");
    ASSERT_NE(e->findWithTag(c.tag), nullptr);
    EXPECT_EQ(e->findWithTag(c.tag)->name(), c.spawned);
    EXPECT_TRUE(log.contains(c.value)) << "no warning names " << c.value;
    EXPECT_TRUE(log.contains(c.key));
}

// The rows cover a name with a path in it, a name that differs only in case, so the match is
// case-sensitive, and a name that is simply not in the catalogue.
INSTANTIATE_TEST_SUITE_P(Names, GameManagerBadName,
                         ::testing::Values(BadNameCase{"selectedVehicle", "../scenes/Menu", "Player", "Tank"},
                                           BadNameCase{"selectedVehicle", "tank", "Player", "Tank"},
                                           BadNameCase{"selectedCircle", "Banana", "Circle", "Orange"}));

TEST(GameManager, MissingVehicleTemplateStopsTheLoadWithAnErrorNamingIt) {
    testsupport::TempDir dir;
    dir.write(
        "scenes/Bare.json",
        R"({"format": 1, "objects": [{"name": "GameManager", "components": [{"type": "GameManager"}]}]})");
    // The temporary directory is the only asset root given, so the default template cannot be
    // found. A bad stored name falls back to the default; here the default itself is missing, and
    // the load throws.
    auto e = testsupport::makeEngine({dir.path()});
    try {
        e->loadSceneNow("Bare");
        FAIL() << "the level loaded without a vehicle template";
    } catch (const engine::DataError& error) {
        EXPECT_NE(std::string(error.what()).find("player/Tank"), std::string::npos) << error.what();
    }
}

TEST(GameManager, GameOverWritesTheScoreThenShowsTheCrashPanel) {
    auto e = levelEngine();
    e->loadSceneNow("Level");
    // findByPath() reaches inactive objects too, so the panel can be fetched while it is hidden.
    engine::GameObject* panel = e->findByPath("/Canvas/CrushPanel");
    ASSERT_FALSE(panel->activeSelf());
    e->findWithTag("GameManager")->getComponent<GameManager>()->GameOver();
    EXPECT_TRUE(panel->activeSelf());
    // A score of 0 against no stored best is not a new record, so the panel takes the form that
    // lists both numbers.
    EXPECT_EQ(e->findByPath("/Canvas/CrushPanel/Score")->getComponent<engine::Text>()->text,
              "Score: 0\nHigh Score: 0");
}

struct RestartCase {
    int musicEnabled;
    bool switched;
};

class GameManagerRestart : public ::testing::TestWithParam<RestartCase> {};

TEST_P(GameManagerRestart, RestartSceneReloadsTheLevelAndSwitchesToTheLevelMusicWhenMusicIsOn) {
    auto e = levelEngine();
    e->prefs().setInt("MusicEnabled", GetParam().musicEnabled);
    e->loadSceneNow("1");
    testsupport::runFrames(*e, 2);
    // This pointer is used again after the reload, so the checks rely on the AudioManager
    // outliving the scene change.
    auto* audio = e->findComponent<AudioManager>();
    audio->Play("GameMusic");
    // A Ref becomes false once its object is destroyed, which a raw pointer could not show. That
    // is how the reloaded level is told from the old one.
    engine::Ref<engine::GameObject> before = e->findWithTag("GameManager");

    before->getComponent<GameManager>()->RestartScene();
    // The load is only pending at this point; the frame below swaps the scenes.
    EXPECT_TRUE(e->sceneLoadPending());
    testsupport::runFrames(*e, 1);

    EXPECT_EQ(e->sceneName(), "Level");
    EXPECT_EQ(e->sceneBuildIndex(), 1);
    EXPECT_FALSE(before) << "the old level is still there";
    EXPECT_NE(e->findWithTag("GameManager"), nullptr);
    // Looks the source up by name at the time of the check and gives null for an unknown name.
    auto source = [&](const char* name) {
        for (const Sound& s : audio->sounds)
            if (s.name == name) return s.source.get();
        return static_cast<engine::AudioSource*>(nullptr);
    };
    // One frame is enough: with music on, GameMusic has already stopped and GameMusic2 plays; with
    // it off, GameMusic goes on untouched.
    EXPECT_EQ(source("GameMusic")->isPlaying(), !GetParam().switched);
    EXPECT_EQ(source("GameMusic2")->isPlaying(), GetParam().switched);
}

INSTANTIATE_TEST_SUITE_P(Music, GameManagerRestart,
                         ::testing::Values(RestartCase{1, true}, RestartCase{0, false}));

TEST(GameManager, RestartSceneReloadsALevelOutsideTheBuildListByName) {
    auto e = levelEngine();
    e->loadSceneNow("Outside");
    // A build index of -1 marks a scene outside the list, so the reload has to go by name.
    ASSERT_EQ(e->sceneBuildIndex(), -1);
    engine::Ref<engine::GameObject> before = e->findWithTag("GameManager");
    before->getComponent<GameManager>()->RestartScene();
    testsupport::runFrames(*e, 1);
    EXPECT_EQ(e->sceneName(), "Outside");
    EXPECT_FALSE(before);
    EXPECT_NE(e->findWithTag("GameManager"), nullptr);
}

TEST(GameManager, LoadFirstSceneGoesToBuildIndexZero) {
    auto e = levelEngine();
    e->loadSceneNow("Level");
    e->findWithTag("GameManager")->getComponent<GameManager>()->LoadFirstScene();
    testsupport::runFrames(*e, 1);
    EXPECT_EQ(e->sceneBuildIndex(), 0);
    EXPECT_NE(e->findWithTag("MenuMarker"), nullptr);
}

} // namespace
