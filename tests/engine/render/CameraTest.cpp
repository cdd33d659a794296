/*
 * Checks the conversion between screen pixels and world points, and which camera counts as the
 * main one. Each test writes a small scene to a temporary folder, loads it into a fresh engine and
 * asks the camera for its answers without drawing anything.
 */
#include "engine/render/Camera.h"
#include "engine/scene/Engine.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using engine::Camera;
using engine::Vec2;
using engine::Vec3;

namespace {

// `objects` is the inside of a JSON array: one or more objects separated by commas. The screen
// size is set by hand because no display is there to supply it.
std::unique_ptr<engine::Engine> sceneWithCameras(testsupport::TempDir& dir, const std::string& objects) {
    dir.write("scenes/Cams.json", "{\"format\": 1, \"objects\": [" + objects + "]}");
    auto e = testsupport::makeEngine({dir.path()});
    e->loadSceneNow("Cams");
    e->input().setScreenSize(540, 960);
    return e;
}

} // namespace

TEST(Camera, ScreenAndWorldPointsConvertBothWays) {
    testsupport::TempDir dir;
    auto e = sceneWithCameras(dir, R"({"name": "C", "position": [2, 3, -10],
        "components": [{"type": "Camera", "orthographicSize": 5}]})");
    Camera* cam = Camera::main(*e);
    ASSERT_NE(cam, nullptr);
    struct Case {
        Vec2 pixel;
        Vec2 world;
    };
    // 960 pixels show 10 units: 96 pixels a unit, y up in the world and down on the screen.
    const Case cases[] = {{{270, 480}, {2, 3}}, {{366, 384}, {3, 4}}, {{0, 960}, {2 - 270 / 96.0f, -2}}};
    // The second case is 96 pixels right of and 96 above the centre, so one unit each way: (3, 4).
    // The third is 270 pixels left and 480 down, giving 2 - 2.8125 and 3 - 5 = -2.
    for (const Case& c : cases) {
        Vec3 w = cam->screenToWorld({c.pixel.x, c.pixel.y, 7});
        EXPECT_NEAR(w.x, c.world.x, 1e-4f);
        EXPECT_NEAR(w.y, c.world.y, 1e-4f);
        EXPECT_EQ(w.z, 7.0f) << "z is kept";
        Vec2 back = cam->worldToScreen({c.world.x, c.world.y, 0});
        EXPECT_NEAR(back.x, c.pixel.x, 1e-3f);
        EXPECT_NEAR(back.y, c.pixel.y, 1e-3f);
    }
    // Twice the pixels for the same 10 units make 192 a unit, so 192 right of the new centre 540
    // is x = 2 + 1.
    e->input().setScreenSize(1080, 1920);
    EXPECT_NEAR(cam->screenToWorld({540 + 192, 960, 0}).x, 3.0f, 1e-4f)
        << "the screen size comes from the input";
}

TEST(Camera, MainPrefersTheTaggedCameraAndSkipsDisabledOnes) {
    testsupport::TempDir dir;
    // The disabled camera comes first and the tagged one last, so picking by order alone would
    // fail.
    auto e = sceneWithCameras(dir, R"({"name": "Off", "components": [{"type": "Camera", "enabled": false}]},
        {"name": "First", "components": [{"type": "Camera"}]},
        {"name": "Tagged", "tag": "MainCamera", "components": [{"type": "Camera"}]})");
    EXPECT_EQ(&Camera::main(*e)->gameObject(), e->findByPath("/Tagged"));
    // An inactive object rules its camera out just as a disabled component does; with both gone
    // and the first one disabled from the start, the result is null.
    e->findByPath("/Tagged")->setActive(false);
    EXPECT_EQ(&Camera::main(*e)->gameObject(), e->findByPath("/First"));
    e->findByPath("/First")->getComponent<Camera>()->setEnabled(false);
    EXPECT_EQ(Camera::main(*e), nullptr);
}
