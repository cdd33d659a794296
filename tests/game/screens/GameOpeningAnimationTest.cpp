/*
 * Checks the opening cover in three ways: the green it takes from the theme, its Disable call, and
 * whether a press gets through it to the joystick. The first two tests build an engine in this
 * process, load "Panels" from the screens fixture and run one frame before reading the cover. The
 * last one runs the whole game headless with scripted input and judges it only by the JSON dump
 * the script asks for.
 */
#include "game/screens/GameOpeningAnimation.h"
#include "engine/prefs/Prefs.h"
#include "engine/scene/Engine.h"
#include "engine/ui/Image.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace game;

namespace {

struct CoverCase {
    const char* mode;
    engine::Color expected;
};

class GameOpeningAnimationTheme : public ::testing::TestWithParam<CoverCase> {};

TEST_P(GameOpeningAnimationTheme, CoverTakesTheGreenOfTheTheme) {
    auto e = testsupport::makeEngine({testsupport::fixtures() / "screens", testsupport::gameAssets()});
    // Stored before the scene loads, so the single frame below already runs with the mode under
    // test.
    e->prefs().setString("selectedMode", GetParam().mode);
    e->loadSceneNow("Panels");
    testsupport::runFrames(*e, 1);
    EXPECT_EQ(e->findByPath("/Canvas/Cover")->getComponent<engine::Image>()->color, GetParam().expected);
}

// Only "Dark" has the deep green; "Light" and "Blue" share the brighter one.
INSTANTIATE_TEST_SUITE_P(Themes, GameOpeningAnimationTheme,
                         ::testing::Values(CoverCase{"Dark", {0.098f, 0.4352f, 0.0549f, 1.0f}},
                                           CoverCase{"Light", {0.1568f, 0.7725f, 0.0901f, 1.0f}},
                                           CoverCase{"Blue", {0.1568f, 0.7725f, 0.0901f, 1.0f}}));

TEST(GameOpeningAnimation, DisableDeactivatesTheCover) {
    auto e = testsupport::makeEngine({testsupport::fixtures() / "screens", testsupport::gameAssets()});
    e->loadSceneNow("Panels");
    testsupport::runFrames(*e, 1);
    engine::GameObject* cover = e->findByPath("/Canvas/Cover");
    cover->getComponent<GameOpeningAnimation>()->Disable();
    EXPECT_FALSE(cover->activeSelf());
}

} // namespace

namespace {

// Returns a reference into dump, so dump must outlive the result. An unknown path throws, which
// fails the test with the path in its message.
const nlohmann::json& objectAt(const nlohmann::json& dump, const std::string& path) {
    for (const auto& o : dump["objects"])
        if (o["path"] == path) return o;
    throw std::runtime_error("no object " + path);
}

// The first component of that type wins if an object carries several.
const nlohmann::json& fieldsAt(const nlohmann::json& dump, const std::string& path, const std::string& type) {
    for (const auto& c : objectAt(dump, path)["components"])
        if (c["type"] == type) return c["fields"];
    throw std::runtime_error("no " + type + " on " + path);
}

} // namespace

// The opening cover lies over the whole screen for its first 0.7 s while the vehicle already drives:
// a finger put on the joystick in that time must steer, not be swallowed by the picture.
TEST(GameOpeningAnimation, APressWhileTheCoverFadesReachesTheJoystick) {
    testsupport::TempDir dir;
    auto mid = dir.path() / "mid.json";
    // 540 x 960 is half the reference canvas: the 420-pixel joystick in the bottom-left corner has its
    // centre at (105, 855) on the screen.
    auto script = dir.write("s.txt", "10 down 105 855\n11 move 160 855\n12 dump " + mid.string() + "\n");
    // The finger moves 55 screen pixels, which is 110 canvas units of the joystick's 210-unit half
    // width. No "up" is scripted, so the drag must still be on in the dump of frame 12.
    ASSERT_EQ(testsupport::runGame({"--headless", "--scene", "Level Main", "--frames", "40", "--prefs", "",
                                    "--script", script.string()}),
              0);
    nlohmann::json dump = nlohmann::json::parse(testsupport::readFile(mid));
    EXPECT_TRUE(objectAt(dump, "/Canvas/Opening")["active"].get<bool>()) << "the cover is still there";
    const auto& stick = fieldsAt(dump, "/Canvas/Joystick", "Joystick");
    EXPECT_TRUE(stick["dragging"].get<bool>());
    EXPECT_GT(stick["dragValue"][0].get<float>(), 0.4f) << "dragged right";
}
