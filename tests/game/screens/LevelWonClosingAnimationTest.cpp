/*
 * Checks that an end-of-run panel takes its colours from the stored mode when it is first shown,
 * that it keeps its authored look while hidden, and that EndGame leads to the scene with build
 * index 0. Every test builds its own engine and loads the Panels scene from the fixtures. The
 * colour tests store the mode before that load, and frames are run before the result is read.
 */
#include "game/screens/LevelWonClosingAnimation.h"
#include "engine/prefs/Prefs.h"
#include "engine/scene/Engine.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>

using namespace game;

namespace {

// The red the fixture starts with; finding it after a frame means the theme left that image or
// label alone.
const engine::Color kAuthored{1.0f, 0.0f, 0.0f, 1.0f};
const engine::Color kLightGreen{0.1568f, 0.7725f, 0.0901f, 1.0f};
const engine::Color kDarkGreen{0.098f, 0.4352f, 0.0549f, 1.0f};
// The dark theme's panel text: lighter than 0.7547, which read at 3.5:1 on the dark green.
const engine::Color kLightGrey{0.9547f, 0.9547f, 0.9547f, 1.0f};
const engine::Color kDarkGrey{0.196f, 0.196f, 0.196f, 1.0f};

struct PanelCase {
    const char* panel;
    const char* mode;
    // Expected after the first showing: the panel's own image, then the texts of its children
    // First and Second.
    engine::Color image, first, second;
};

class EndOfRunPanelTheme : public ::testing::TestWithParam<PanelCase> {};

TEST_P(EndOfRunPanelTheme, FirstShowingPaintsTheImageAndTheThemesLabels) {
    const PanelCase& c = GetParam();
    auto e = testsupport::makeEngine({testsupport::fixtures() / "screens", testsupport::gameAssets()});
    e->prefs().setString("selectedMode", c.mode);
    e->loadSceneNow("Panels");
    std::string path = std::string("/Canvas/") + c.panel;
    e->findByPath(path)->setActive(true);
    testsupport::runFrames(*e, 1);
    EXPECT_EQ(e->findByPath(path)->getComponent<engine::Image>()->color, c.image);
    EXPECT_EQ(e->findByPath(path + "/First")->getComponent<engine::Text>()->color, c.first);
    EXPECT_EQ(e->findByPath(path + "/Second")->getComponent<engine::Text>()->color, c.second);
}

// Blue is neither Dark nor Light and must give the Light colours. Second is repainted only on Won
// in Dark; in the other cases it keeps the authored red.
INSTANTIATE_TEST_SUITE_P(Panels, EndOfRunPanelTheme,
                         ::testing::Values(PanelCase{"Crush", "Dark", kDarkGreen, kLightGrey, kAuthored},
                                           PanelCase{"Crush", "Light", kLightGreen, kDarkGrey, kAuthored},
                                           PanelCase{"Time", "Dark", kDarkGreen, kLightGrey, kAuthored},
                                           PanelCase{"Time", "Blue", kLightGreen, kDarkGrey, kAuthored},
                                           PanelCase{"Won", "Dark", kDarkGreen, kLightGrey, kLightGrey},
                                           PanelCase{"Won", "Light", kLightGreen, kDarkGrey, kAuthored},
                                           PanelCase{"Won", "Blue", kLightGreen, kDarkGrey, kAuthored}));

TEST(LevelWonClosingAnimation, PanelsLeftHiddenKeepTheirAuthoredLook) {
    auto e = testsupport::makeEngine({testsupport::fixtures() / "screens", testsupport::gameAssets()});
    e->prefs().setString("selectedMode", "Dark");
    e->loadSceneNow("Panels");
    testsupport::runFrames(*e, 2);
    // Once shown under Dark this image turns dark green, as the Won case above expects, so red
    // after two frames means a hidden panel is not painted.
    EXPECT_EQ(e->findByPath("/Canvas/Won")->getComponent<engine::Image>()->color, kAuthored);
}

TEST(LevelWonClosingAnimation, EndGameLoadsTheMainMenu) {
    auto e = testsupport::makeEngine({testsupport::fixtures() / "screens", testsupport::gameAssets()});
    e->loadSceneNow("Panels");
    e->findByPath("/Canvas/Won")->getComponent<LevelWonClosingAnimation>()->EndGame();
    testsupport::runFrames(*e, 1);
    EXPECT_EQ(e->sceneBuildIndex(), 0);
}

} // namespace
