#include "engine/scene/Engine.h"
#include "engine/ui/UiLayout.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using engine::UiLayout;

namespace {

// A phone of today in its own pixels (390 x 844 CSS pixels at 3x), with a notch above and the home
// bar below: 47 and 34 CSS pixels.
constexpr int kWidth = 1170, kHeight = 2532;
constexpr float kTop = 141, kBottom = 102;

struct ScreenRect {
    float x0, y0, x1, y1;
};

/// Where an object of the scene lands on the screen, in pixels (y down).
ScreenRect onScreen(const UiLayout& layout, const std::string& path) {
    for (const auto& n : layout.nodes())
        if (n.object->path() == path) {
            engine::Vec2 a = n.toScreen.apply(n.rectMin), b = n.toScreen.apply(n.rectMax);
            return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
        }
    ADD_FAILURE() << "nothing at " << path << " is laid out";
    return {};
}

struct Laid {
    std::unique_ptr<engine::Engine> e =
        testsupport::makeEngine({testsupport::gameAssets(), testsupport::generatedAssets()});
    UiLayout plain, notched;

    explicit Laid(const char* scene) {
        e->loadSceneNow(scene);
        testsupport::runFrames(*e, 1);
        plain.build(*e, kWidth, kHeight);
        e->input().setSafeArea({kTop, 0, kBottom, 0});
        notched.build(*e, kWidth, kHeight);
    }
};

} // namespace

// On a phone with a notch the buttons, texts and HUD keep clear of it and of the home bar, moved by
// just the insets, while backgrounds and covers still fill the whole screen.
TEST(SafeAreaLayout, ButtonsAndTheHudKeepClearOfTheNotchAndBackgroundsStillFillTheScreen) {
    struct Case {
        const char* scene;
        const char* path;
        // Which edge the object is held to: its distance from it grows by that inset.
        enum { Top, Bottom, Full } edge;
    };
    const Case cases[] = {
        {"Level Main", "/Canvas/Hud/Pause", Case::Top},      {"Level Main", "/Canvas/Hud/Coins", Case::Top},
        {"Level Main", "/Canvas/Hud/Score", Case::Top},      {"Level Main", "/Canvas/Opening", Case::Full},
        {"Level 01", "/Canvas/Hud/Time", Case::Top},         {"Main Menu", "/Canvas/Settings", Case::Top},
        {"Main Menu", "/Canvas/MainPanel/Coins", Case::Top}, {"Main Menu", "/Canvas/Title", Case::Top},
        {"Main Menu", "/Canvas/Modes", Case::Bottom},        {"Main Menu", "/Canvas/MainPanel", Case::Full},
        {"Main Menu", "/Canvas/Opening", Case::Full},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.scene) + " " + c.path);
        Laid laid(c.scene);
        ScreenRect was = onScreen(laid.plain, c.path), is = onScreen(laid.notched, c.path);
        switch (c.edge) {
        case Case::Top:
            EXPECT_NEAR(is.y0 - was.y0, kTop, 0.5f);
            EXPECT_GE(is.y0, kTop);
            break;
        case Case::Bottom:
            EXPECT_NEAR(was.y1 - is.y1, kBottom, 0.5f);
            EXPECT_LE(is.y1, kHeight - kBottom);
            break;
        case Case::Full:
            EXPECT_LE(is.y0, 0.5f);
            EXPECT_GE(is.y1, kHeight - 0.5f);
            EXPECT_LE(is.x0, 0.5f);
            EXPECT_GE(is.x1, kWidth - 0.5f);
            break;
        }
        EXPECT_NEAR(is.x0, was.x0, 0.5f) << "no inset at the sides, no move sideways";
    }
}
