/*
 * Checks how a label's font shrinks to its rectangle, by changing one Text component step by step
 * and reading back what the display reports as drawn. Each step builds on the settings left by the
 * one before, so their order matters.
 */
#include "engine/render/Display.h"
#include "engine/scene/Engine.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectLayout.h"
#include "engine/ui/Text.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

// A label 400 x 80 reference pixels, at 540 x 960 half a screen pixel each: 200 x 40 on screen around
// the centre (270, 480).
TEST(BestFit, ALabelThatWouldSpillOutIsDrawnSmallerAndGrowsBackWhenItsTextIsShort) {
    auto e = testsupport::makeEngine({testsupport::generatedAssets()});
    auto* display = e->addSystem(engine::Display::create(true, 540, 960));
    e->input().setScreenSize(540, 960);
    engine::GameObject* canvas = e->createObject("Canvas");
    canvas->addComponent<engine::Canvas>();
    engine::GameObject* label = e->createObject("Label", canvas);
    label->addComponent<engine::RectLayout>()->sizeDelta = {400.0f, 80.0f};
    auto* text = label->addComponent<engine::Text>();
    text->fontSize = 60;
    text->bold = true;

    // Runs a frame and draws, so that the latest changes to the text count. The size check does
    // not stop the test, hence the empty result instead of indexing an empty list.
    auto drawn = [&]() -> engine::DrawnText {
        testsupport::runFrames(*e, 1);
        display->draw(*e);
        EXPECT_EQ(display->drawnTexts().size(), 1u);
        return display->drawnTexts().empty() ? engine::DrawnText{} : display->drawnTexts()[0];
    };

    text->text = "1234567890123";
    engine::DrawnText spilling = drawn();
    EXPECT_GT(spilling.x1 - spilling.x0, 200.0f) << "without best fit the digits run past the rectangle";

    text->bestFit = true;
    engine::DrawnText fitted = drawn();
    EXPECT_LE(fitted.x1 - fitted.x0, 200.5f);
    // The rectangle's left edge is 270 - 100 = 170; half a pixel is allowed for rounding.
    EXPECT_GE(fitted.x0, 170.0f - 0.5f);
    EXPECT_LT(fitted.fontSize, 60.0f);
    EXPECT_GT(fitted.fontSize, 40.0f) << "only as much smaller as it takes";

    text->text = "123";
    EXPECT_EQ(drawn().fontSize, 60.0f) << "a text that fits is drawn at its own size";

    // Thirteen digits already overflow at 60, so forty would need less than 60 * 13 / 40 = 19.5,
    // which is under the minimum of 30 set next.
    text->text = "1234567890123456789012345678901234567890";
    text->minFontSize = 30;
    EXPECT_EQ(drawn().fontSize, 30.0f) << "never below the smallest size allowed";
}
