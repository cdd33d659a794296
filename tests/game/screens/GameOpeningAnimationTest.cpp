#include "game/screens/GameOpeningAnimation.h"
#include "engine/prefs/Prefs.h"
#include "engine/scene/Engine.h"
#include "engine/ui/Image.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace game;

namespace {

struct CoverCase {
    const char* mode;
    engine::Color expected;
};

class GameOpeningAnimationTheme : public ::testing::TestWithParam<CoverCase> {};

TEST_P(GameOpeningAnimationTheme, CoverTakesTheGreenOfTheTheme) {
    auto e = testsupport::makeEngine({testsupport::fixtures() / "screens", testsupport::gameAssets()});
    e->prefs().setString("selectedMode", GetParam().mode);
    e->loadSceneNow("Panels");
    testsupport::runFrames(*e, 1);
    EXPECT_EQ(e->findByPath("/Canvas/Cover")->getComponent<engine::Image>()->color, GetParam().expected);
}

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
