/*
 * Checks how a follower tracks the vehicle and, when tagged MainCamera, sets the camera's zoom.
 * makeRig() builds a vehicle and a follower without a scene file, and the tests step frames and
 * compare position and orthographicSize. Hiding the vehicle's sprite is what switches the main
 * camera from tracking to holding still and zooming out.
 */
#include "game/gameplay/FollowPlayer.h"
#include "engine/render/Camera.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/Engine.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace game;

namespace {

using engine::Vec3;

void expectAt(const engine::GameObject& o, Vec3 expected) {
    EXPECT_NEAR(o.position().x, expected.x, 1e-5f);
    EXPECT_NEAR(o.position().y, expected.y, 1e-5f);
    EXPECT_NEAR(o.position().z, expected.z, 1e-5f);
}

struct Rig {
    std::unique_ptr<engine::Engine> e;
    engine::GameObject* vehicle = nullptr;
    engine::SpriteRenderer* sprite = nullptr;
    engine::GameObject* follower = nullptr;
    engine::Camera* camera = nullptr;
};

Rig makeRig(const char* followerTag) {
    Rig r;
    r.e = testsupport::makeEngine({testsupport::gameAssets()});
    r.vehicle = r.e->createObject("Vehicle");
    r.vehicle->setTag("Player");
    r.vehicle->setPosition({1.0f, 1.0f, 0.0f});
    r.vehicle->setRotation(90.0f);
    r.sprite = r.vehicle->addComponent<engine::SpriteRenderer>();
    r.follower = r.e->createObject("Follower");
    r.follower->setTag(followerTag);
    r.camera = r.follower->addComponent<engine::Camera>();
    r.camera->orthographicSize = 5.0f;
    // The offset turns with the vehicle: at rotation 90, (0, 2) becomes (-2, 0), which added to
    // (1, 1) gives (-1, 1). The z of -10 is kept.
    r.follower->addComponent<FollowPlayer>()->position = {0.0f, 2.0f, -10.0f};
    return r;
}

TEST(FollowPlayer, CameraFollowsInTheVehiclesFrameAtZoomTwelveWhileTheVehicleShows) {
    Rig r = makeRig("MainCamera");
    testsupport::runFrames(*r.e, 1);
    // Two units ahead of a vehicle heading left is two units to its left.
    expectAt(*r.follower, {-1.0f, 1.0f, -10.0f});
    EXPECT_FLOAT_EQ(r.camera->orthographicSize, 12.0f);
}

TEST(FollowPlayer, HiddenVehicleLeavesTheCameraInPlaceZoomingOutHalfAUnitAFrame) {
    Rig r = makeRig("MainCamera");
    testsupport::runFrames(*r.e, 1);
    Vec3 where = r.follower->position();
    r.sprite->setEnabled(false);
    r.vehicle->setPosition({50.0f, 50.0f, 0.0f});
    r.e->time().setTimeScale(0.0f); // the zoom counts frames, not game time
    // For a moment the camera holds still over the vehicle's wreck; then it pulls back.
    testsupport::runFrames(*r.e, 35);
    EXPECT_FLOAT_EQ(r.camera->orthographicSize, 12.0f);
    // The 35 frames above all fall in the hold, so these 30 give 12 + 30 * 0.5 = 27.
    testsupport::runFrames(*r.e, 30);
    EXPECT_FLOAT_EQ(r.camera->orthographicSize, 27.0f);
    EXPECT_EQ(r.follower->position(), where);

    r.sprite->setEnabled(true);
    testsupport::runFrames(*r.e, 1);
    EXPECT_FLOAT_EQ(r.camera->orthographicSize, 12.0f);
    // The vehicle moved while hidden, and the follower catches up within one frame: 50 - 2 = 48.
    expectAt(*r.follower, {48.0f, 50.0f, -10.0f});
}

TEST(FollowPlayer, FollowerNotTaggedMainCameraNeverTouchesACamera) {
    Rig r = makeRig("Untagged");
    testsupport::runFrames(*r.e, 1);
    expectAt(*r.follower, {-1.0f, 1.0f, -10.0f});
    r.sprite->setEnabled(false);
    testsupport::runFrames(*r.e, 10);
    // Still the size makeRig() set, neither 12 nor zoomed out.
    EXPECT_FLOAT_EQ(r.camera->orthographicSize, 5.0f);
}

} // namespace
