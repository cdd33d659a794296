/*
 * Checks where canvas objects end up: how the canvas scales with the screen, how anchors and
 * parent sizes place a rectangle, and how a position written by game code and one kept by the
 * layout stay in step. The fixture loads the "Layout" scene on a 540 x 960 screen, which is 1080 x
 * 1920 canvas units. Tests change one thing, run the frames the layout needs, then compare
 * positions through expectAt. The canvas test builds its own engine and reads the canvas directly.
 */
#include "engine/ui/RectLayout.h"
#include "engine/scene/Assets.h"
#include "engine/scene/Engine.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiInput.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using engine::GameObject;
using engine::RectLayout;
using engine::Vec2;

namespace {

/// The layout fixture with the user-interface routing plugged in. Canvas coordinates are reference
/// pixels from the screen's centre, y up.
class RectLayoutTest : public testing::Test {
protected:
    void SetUp() override {
        e_ = testsupport::makeEngine({testsupport::fixtures() / "frontend"});
        e_->addSystem(std::make_unique<engine::UiInput>());
        e_->input().setScreenSize(540, 960);
        // The screen size is in place before the load, because one test reads an anchored position
        // without running a frame.
        e_->loadSceneNow("Layout");
    }
    GameObject* at(const char* path) { return e_->findByPath(path); }
    void frames(int n) { testsupport::runFrames(*e_, n); }
    std::unique_ptr<engine::Engine> e_;
};

// ASSERT_NE returns from this helper only, which must therefore be void; the calling test goes on
// after a missing object.
void expectAt(const GameObject* go, Vec2 want, const char* why) {
    ASSERT_NE(go, nullptr) << why;
    EXPECT_NEAR(go->position().x, want.x, 1e-3f) << why;
    EXPECT_NEAR(go->position().y, want.y, 1e-3f) << why;
}

} // namespace

TEST(Canvas, ScalesBySmallerRatioSoNothingIsCutOff) {
    struct Case {
        int w, h;
        float scale;
        Vec2 size;
    };
    // The scale is the smaller of w / 1080 and h / 1920. For 1080 x 1080 that is min(1, 0.5625),
    // so the canvas measures 1080 / 0.5625 = 1920 units each way.
    const Case cases[] = {{540, 960, 0.5f, {1080, 1920}},
                          {1080, 1080, 0.5625f, {1920, 1920}},
                          {2160, 1920, 1.0f, {2160, 1920}},
                          {1080, 2400, 1.0f, {1080, 2400}}};
    engine::Canvas canvas;
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(canvas.scaleFor(c.w, c.h), c.scale) << c.w << "x" << c.h;
    auto e = testsupport::makeEngine({testsupport::fixtures() / "frontend"});
    e->loadSceneNow("Layout");
    auto* live = e->findByPath("/Canvas")->getComponent<engine::Canvas>();
    for (const Case& c : cases) {
        // No frame runs between the resize and the reads, so size() must follow the input's screen
        // size at once.
        e->input().setScreenSize(c.w, c.h);
        EXPECT_NEAR(live->size().x, c.size.x, 0.01f) << c.w << "x" << c.h;
        EXPECT_NEAR(live->size().y, c.size.y, 0.01f) << c.w << "x" << c.h;
    }
    e->input().setScreenSize(540, 960);
    // Screen y runs down and canvas y up: the top-right pixel (540, 0) is (540 - 270) / 0.5 = 540
    // across and (480 - 0) / 0.5 = 960 up.
    Vec2 p = live->screenToCanvas({540, 0});
    EXPECT_FLOAT_EQ(p.x, 540.0f);
    EXPECT_FLOAT_EQ(p.y, 960.0f);
}

TEST_F(RectLayoutTest, AnchorsPinObjectsToTheScreenEdges) {
    expectAt(at("/Canvas/Corner"), {530, 940}, "top-right corner, pivot at its own top right");
    e_->input().setScreenSize(1080, 1080);
    frames(1);
    // The canvas is now 1920 wide, so its right edge is at 960. The corner keeps its 10-unit gap
    // and lands at 950.
    expectAt(at("/Canvas/Corner"), {950, 940}, "a square screen shows more width");
}

TEST_F(RectLayoutTest, StretchedAnchorsTakeTheParentsSizePlusTheDelta) {
    frames(1);
    // The panel is 400 x 200, so a delta of -40 each way leaves 360 x 160.
    Vec2 size = at("/Canvas/Panel/Fill")->getComponent<RectLayout>()->size();
    EXPECT_FLOAT_EQ(size.x, 360.0f);
    EXPECT_FLOAT_EQ(size.y, 160.0f);
    expectAt(at("/Canvas/Panel/Fill"), {100, 0}, "centred in the panel");
    expectAt(at("/Canvas/Panel/Select"), {100, -50}, "children move with their parent");
}

TEST_F(RectLayoutTest, PositionWrittenByCodeBecomesTheAnchoredPosition) {
    frames(1);
    GameObject* label = at("/Canvas/Label");
    label->setPosition({-200, 300, 0});
    // The second frame shows that a repeated layout pass does not pull the label back.
    frames(2);
    expectAt(label, {-200, 300}, "stays where code put it");
    EXPECT_EQ(label->getComponent<RectLayout>()->anchoredPosition, (Vec2{-200, 300}));
    label->getComponent<RectLayout>()->anchoredPosition = {10, 20};
    frames(1);
    expectAt(label, {10, 20}, "and the layout still moves it");
}

TEST_F(RectLayoutTest, LabelMovedUnderAnotherObjectKeepsThePlaceCodeGaveIt) {
    // What the menu does with its selection label: hang it under a button, 60 pixels along the button's up.
    frames(1);
    GameObject* label = at("/Canvas/Label");
    GameObject* select = at("/Canvas/Panel/Select");
    label->setParent(select, true);
    label->setPosition(select->transformPoint({0, 60, 0}));
    frames(3);
    expectAt(label, {100, 10}, "60 above the button at (100, -50)");
    // The panel's centre moves from x = 100 to 0 and takes the button and its label along.
    at("/Canvas/Panel")->getComponent<RectLayout>()->anchoredPosition = {0, 0};
    frames(1);
    expectAt(label, {0, 10}, "and it travels with the button's panel");
}

TEST_F(RectLayoutTest, ObjectsMadeDuringAFrameAreInPlaceAtOnce) {
    frames(1);
    GameObject* badge = e_->instantiate(*e_->assets().loadTemplate("fx/Badge"), at("/Canvas/Panel"));
    // The panel's rectangle runs from (-100, -100) to (300, 100); the badge hangs from its bottom-left
    // corner.
    expectAt(badge, {-70, -60}, "before any frame has laid it out");
}
