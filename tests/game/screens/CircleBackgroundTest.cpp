/*
 * Loads a small fixture scene under different stored themes and checks that the backdrop's sprite
 * and the main camera's colour change together. The preference is written before the scene loads,
 * and a single frame is then enough for both to be set.
 */
#include "game/screens/CircleBackground.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/Camera.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/Engine.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <optional>

using namespace game;

namespace {

struct BackdropCase {
    // Empty means the key is not stored at all, which must look the same as a stored "Light".
    std::optional<const char*> mode;
    const char* sprite;
    engine::Color background;
};

class CircleBackgroundTheme : public ::testing::TestWithParam<BackdropCase> {};

TEST_P(CircleBackgroundTheme, SetsTheBackdropSpriteAndTheCameraColour) {
    auto e = testsupport::makeEngine({testsupport::fixtures() / "screens", testsupport::gameAssets()});
    if (GetParam().mode) e->prefs().setString("selectedMode", *GetParam().mode);
    e->loadSceneNow("Panels");
    testsupport::runFrames(*e, 1);
    EXPECT_EQ(e->findByPath("/Backdrop")->getComponent<engine::SpriteRenderer>()->sprite.path,
              GetParam().sprite);
    EXPECT_EQ(e->findWithTag("MainCamera")->getComponent<engine::Camera>()->backgroundColor,
              GetParam().background);
}

// Sprite and colour come in fixed pairs: the light arena goes with the brighter green, the dark
// arena with the deeper one.
INSTANTIATE_TEST_SUITE_P(
    Themes, CircleBackgroundTheme,
    ::testing::Values(
        BackdropCase{std::nullopt, "sprites/arena/ArenaLight.svg", {0.098f, 0.7803f, 0.0588f, 1.0f}},
        BackdropCase{"Light", "sprites/arena/ArenaLight.svg", {0.098f, 0.7803f, 0.0588f, 1.0f}},
        BackdropCase{"Dark", "sprites/arena/ArenaDark.svg", {0.0549f, 0.4392f, 0.0313f, 1.0f}},
        // Tested for "Light": any other value gets the dark backdrop, while the covers go light.
        BackdropCase{"Blue", "sprites/arena/ArenaDark.svg", {0.0549f, 0.4392f, 0.0313f, 1.0f}}));

} // namespace
