#include "game/screens/TimeClosingAnimation.h"
#include "engine/scene/Engine.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace game;

namespace {

// The theme colours of this panel are covered with the other panels in LevelWonClosingAnimationTest.
TEST(TimeClosingAnimation, EndGameLoadsTheMainMenuFromABoundControl) {
    auto e = testsupport::makeEngine({testsupport::fixtures() / "screens", testsupport::gameAssets()});
    e->loadSceneNow("Panels");
    auto* panel = e->findByPath("/Canvas/Time")->getComponent<TimeClosingAnimation>();
    const engine::Operation* op = panel->type().findOperation("EndGame");
    ASSERT_NE(op, nullptr);
    op->invoke(panel, {});
    testsupport::runFrames(*e, 1);
    EXPECT_EQ(e->sceneBuildIndex(), 0);
    EXPECT_NE(e->findWithTag("MenuMarker"), nullptr);
}

} // namespace
