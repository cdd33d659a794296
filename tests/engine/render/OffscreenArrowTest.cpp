#include "support/Shot.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <tuple>

namespace {

struct ArrowCase {
    const char* what;
    /// Replaces the fixture's text `from` by `to`.
    const char* from;
    const char* to;
    int red, blue;
    /// Whether the badge that tells the pointer from a chaser shows (its white).
    bool badge;
};

/// Pixels of the chaser's red, of the light theme's frozen blue and of white within 70 pixels of the
/// screen's edge.
std::tuple<int, int, int> edgeColours(const testsupport::Shot& shot) {
    int red = 0, blue = 0, white = 0;
    for (int y = 0; y < shot.h(); ++y)
        for (int x = 0; x < shot.w(); ++x) {
            if (x >= 70 && y >= 70 && x < shot.w() - 70 && y < shot.h() - 70) continue;
            SDL_Color p = shot.at(x, y);
            red += p.r > 200 && p.g < 100 && p.b < 100;
            blue += p.r < 40 && p.g > 100 && p.g < 160 && p.b > 140;
            white += p.r > 235 && p.g > 235 && p.b > 235;
        }
    return {red, blue, white};
}

} // namespace

// A chaser out of view is announced by an arrow at the screen's edge in its own colour: red while it
// hunts, the frozen blue once the snow power-up holds it, on a white badge that no chaser has, so the
// pointer is not taken for one. None shows while the view holds the chaser.
TEST(OffscreenArrow, PointsAtAChaserOutOfViewInItsColour) {
    const ArrowCase cases[] = {
        {"hunting, out of view", "", "", 300, 0, true},
        {"frozen, out of view", "\"position\": [30, 30]", "\"position\": [-30, -30]", 0, 300, true},
        {"in view", "[-30, -30, -10], \"components\": [{\"type\": \"Camera\", \"orthographicSize\": 5",
         "[0, 0, -10], \"components\": [{\"type\": \"Camera\", \"orthographicSize\": 40", 0, 0, false},
    };
    const std::string scene =
        testsupport::readFile(testsupport::fixtures() / "enemies/scenes/ChaserArrow.json");
    for (const ArrowCase& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempDir dir;
        std::string text = scene;
        if (*c.from) text.replace(text.find(c.from), std::string(c.from).size(), c.to);
        dir.write("scenes/ChaserArrow.json", text);
        auto png = dir.path() / "arrow.png";
        ASSERT_EQ(
            testsupport::runGame({"--headless", "--assets", dir.path().string(), "--scene", "ChaserArrow",
                                  "--frames", "10", "--prefs", "", "--screenshot", png.string()}),
            0);
        testsupport::Shot shot(png.string());
        ASSERT_TRUE(shot.ok());
        auto [red, blue, white] = edgeColours(shot);
        if (c.red)
            EXPECT_GT(red, c.red);
        else
            EXPECT_EQ(red, 0);
        if (c.blue)
            EXPECT_GT(blue, c.blue);
        else
            EXPECT_EQ(blue, 0);
        if (c.badge)
            EXPECT_GT(white, 500);
        else
            EXPECT_EQ(white, 0);
    }
}

// The badge keeps below the band of counters at the top of the screen (its clearTop), where it would
// cover the coins and the score, while it still points straight up at what is above the view.
TEST(OffscreenArrow, KeepsBelowTheCountersAtTheTop) {
    for (int clearTop : {0, 320}) {
        SCOPED_TRACE(clearTop);
        testsupport::TempDir dir;
        dir.write("scenes/Above.json",
                  R"({"format": 1, "objects": [
                     {"name": "Thing", "position": [0, 50], "components": [
                        {"type": "SpriteRenderer", "sprite": "sprites/enemies/Chaser.svg", "color": [1, 0.25, 0.25, 1]},
                        {"type": "OffscreenArrow", "clearTop": )" +
                      std::to_string(clearTop) + R"(}]},
                     {"name": "Camera", "tag": "MainCamera", "position": [0, 0, -10],
                      "components": [{"type": "Camera", "orthographicSize": 5}]}]})");
        auto png = dir.path() / "above.png";
        ASSERT_EQ(testsupport::runGame({"--headless", "--assets", dir.path().string(), "--scene", "Above",
                                        "--frames", "10", "--prefs", "", "--screenshot", png.string()}),
                  0);
        testsupport::Shot shot(png.string());
        ASSERT_TRUE(shot.ok());
        // At 540 x 960 a reference pixel is half a pixel: the band is 160 pixels.
        int topmostWhite = shot.h(), whiteOffCentre = 0;
        for (int y = 0; y < shot.h(); ++y)
            for (int x = 0; x < shot.w(); ++x) {
                SDL_Color p = shot.at(x, y);
                if (p.r <= 235 || p.g <= 235 || p.b <= 235) continue;
                topmostWhite = std::min(topmostWhite, y);
                whiteOffCentre += std::abs(x - shot.w() / 2) > 40;
            }
        EXPECT_EQ(whiteOffCentre, 0) << "straight up, at the middle";
        if (clearTop == 0)
            EXPECT_LT(topmostWhite, 20) << "at the edge";
        else
            EXPECT_GE(topmostWhite, 160) << "below the band";
        EXPECT_LT(topmostWhite, clearTop / 2 + 20);
    }
}
