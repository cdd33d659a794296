#include "game/gameplay/Player.h"

#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/Engine.h"

#include <cmath>
#include <string>

namespace game {

namespace {
constexpr float kDegreesPerRadian = 57.29578f;
} // namespace

ENGINE_REGISTER_COMPONENT(Player)

void Player::describe(engine::TypeBuilder<Player>& t) {
    t.field<&Player::speed>("speed")
        .field<&Player::pivot>("pivot")
        .runtime()
        .field<&Player::pivotHook>("pivotHook")
        .runtime()
        .field<&Player::hingeJoint2D>("hingeJoint2D")
        .runtime()
        .field<&Player::jointLimit2D>("jointLimit2D")
        .runtime()
        .field<&Player::playerRotationInDegrees>("playerRotationInDegrees")
        .field<&Player::playerRotationInRadians>("playerRotationInRadians")
        .field<&Player::anchorY>("anchorY")
        .field<&Player::uncertainty>("uncertainty")
        .field<&Player::anchorPosition>("anchorPosition")
        .runtime()
        .field<&Player::vectorFromPivotToPlayer>("vectorFromPivotToPlayer")
        .runtime()
        .field<&Player::playerRigidBody2D>("playerRigidBody2D")
        .runtime()
        .field<&Player::pivotHookRigidBody2D>("pivotHookRigidBody2D")
        .runtime()
        .field<&Player::reachedFullSpeed>("reachedFullSpeed")
        .runtime();
}

void Player::OnStart() {
    pivot = engine().findWithTag("Pivot");
    playerRigidBody2D = gameObject().getComponent<engine::Rigidbody2D>();
    if (playerRigidBody2D) playerRigidBody2D->setVelocity({0.0f, speed});
    pivotHook = pivot ? pivot->child(0) : nullptr;
    pivotHookRigidBody2D = pivotHook ? pivotHook->getComponent<engine::Rigidbody2D>() : nullptr;

    // Only the first gap is reported, and the order matters: a message may read an object that an
    // earlier test has shown to exist.
    std::string problem;
    if (!pivot)
        problem = "no object tagged \"Pivot\"";
    else if (!pivotHook)
        problem = "the pivot " + pivot->path() + " has no child to hinge to";
    else if (!pivotHookRigidBody2D)
        problem = "the pivot's hook " + pivotHook->path() + " has no Rigidbody2D";
    else if (!playerRigidBody2D)
        problem = "the vehicle " + gameObject().path() + " has no Rigidbody2D";
    if (problem.empty()) return;
    // Switched off, the vehicle's driving steers it by the settings' controls instead.
    engine::logWarning("scene \"" + engine().sceneName() + "\": " + problem +
                       "; the vehicle cannot swing round a touch and steers by the chosen controls");
    setEnabled(false);
}

void Player::OnFrame() {
    // Each of the three is tested on its own: a touch that goes down and up within one frame hinges
    // and frees the vehicle in that frame.
    Drive();
    engine::Input& input = engine().input();
    if (input.pointerDown()) TouchDown();
    if (input.pointerUp()) TouchUp();
}

void Player::SwingAgain() {
    if (!swingPending_) return;
    swingPending_ = false;
    Hinge();
}

engine::Vec2 Player::spot() const {
    return pivot->position().xy();
}

// Both units are kept because the sine and cosine in Drive need radians while AngleLimits works in
// degrees.
void Player::ReadHeading() {
    playerRotationInDegrees = gameObject().rotation();
    playerRotationInRadians = playerRotationInDegrees / kDegreesPerRadian;
}

// Runs before the touch handlers, so on a touch-down it still sees the free-flight flag and begins
// re-aiming in the next frame.
void Player::Drive() {
    if (reachedFullSpeed) return;
    ReadHeading();
    // Heading 0 is straight up and grows counter-clockwise, hence the minus: at speed 6, a heading
    // of 90 degrees gives (-6, 0), to the left.
    playerRigidBody2D->setVelocity(
        {-speed * std::sin(playerRotationInRadians), speed * std::cos(playerRotationInRadians)});
}

void Player::TouchDown() {
    engine::Camera* camera = engine::Camera::main(engine());
    if (!camera) return;
    swingPending_ = false;
    retryLeft_ = true;
    engine::Vec2 touch = engine().input().pointerPosition();
    pivot->setPosition(camera->screenToWorld({touch.x, touch.y, 0.0f}) + engine::Vec3{0.0f, 0.0f, 10.0f});
    Hinge();
}

void Player::Hinge() {
    // Only one pointer exists, so a hinge still here lost its touch-up (the window lost the button
    // release); two hinges would tear the vehicle between two pivots.
    if (hingeJoint2D) engine().destroy(hingeJoint2D.get());

    hingeJoint2D = gameObject().addComponent<engine::HingeJoint2D>();
    ReadHeading();
    ShowMarker(true);

    hingeJoint2D->autoConfigureConnectedAnchor = false;
    hingeJoint2D->anchor = {0.0f, anchorY};
    anchorPosition = gameObject().transformPoint({0.0f, anchorY, 0.0f}).xy();
    engine::Vec3 fromPivot = pivot->inverseTransformPoint({anchorPosition.x, anchorPosition.y, 0.0f});
    hingeJoint2D->connectedAnchor = {fromPivot.x, fromPivot.y};
    vectorFromPivotToPlayer = hingeJoint2D->connectedAnchor;

    jointLimit2D = AngleLimits(playerRotationInDegrees, uncertainty, vectorFromPivotToPlayer);
    hingeJoint2D->useLimits = true;
    hingeJoint2D->limits = jointLimit2D;
    hingeJoint2D->connectedBody = pivotHookRigidBody2D;
    hingeJoint2D->setEnabled(true);
    reachedFullSpeed = false;
}

void Player::EndSwing() {
    if (reachedFullSpeed) return;
    TouchUp();
    // The finger still holds the spot: once per touch the driving may swing the vehicle round it again.
    swingPending_ = retryLeft_;
    retryLeft_ = false;
    ShowMarker(swingPending_);
}

void Player::TouchUp() {
    swingPending_ = false;
    if (hingeJoint2D) {
        // Off at once: a swing ended from a physics step must not hold on through the frame's other steps.
        hingeJoint2D->setEnabled(false);
        engine().destroy(hingeJoint2D.get());
    }
    // Freezing and freeing the rotation stops whatever spin the swing left.
    playerRigidBody2D->setFreezeRotation(true);
    playerRigidBody2D->setFreezeRotation(false);
    reachedFullSpeed = true;
    // Every swing starts from an unturned hook.
    pivotHookRigidBody2D->setFreezeRotation(true);
    pivotHook->setRotation(0.0f);
    pivotHookRigidBody2D->setFreezeRotation(false);
    ShowMarker(false);
    gameObject().rotate(-360.0f);
}

void Player::ShowMarker(bool shown) {
    if (auto* marker = pivot->getComponent<engine::SpriteRenderer>()) marker->setEnabled(shown);
}

// The heading's quarter turn and the hinge point's side of the pivot choose the formulas. The
// lower limit is the heading negated, raised by 360 from 180 degrees on, then shifted by the
// margin: with a margin of 1, heading 120 gives -121 or -119, and heading 200 gives 159 or 161.
engine::JointAngleLimits2D Player::AngleLimits(float heading, float uncertainty, engine::Vec2 fromPivot) {
    const float theta = heading;
    const float u = uncertainty;
    const float x = fromPivot.x, y = fromPivot.y;
    // How far the hinge point lies round from straight above the pivot, degrees 0 to 180.
    const float a = engine::Vec2::angle(fromPivot, {0.0f, 1.0f});
    const float k = kDegreesPerRadian;
    float upper, lower;
    if (theta >= 0.0f && theta < 90.0f) {
        // The angle a has no sign, so x tells left from right. Heading 30 with the point at (-1,
        // 1) has a = 45, giving an upper limit of 45 and, with a margin of 1, a lower one of -31.
        if (a > theta && x < 0.0f) {
            upper = k * std::atan2(y, -x);
            lower = -theta - u;
        } else {
            upper = -k * std::atan2(y, x);
            lower = u - theta;
        }
    } else if (theta >= 90.0f && theta < 180.0f) {
        // For heading 120 and the point (-1, -1), a is 135 and the test fails; the other branch
        // gives -45 and -121.
        if (a < theta && x < 0.0f) {
            upper = -k * std::atan2(-y, -x) - 180.0f;
            lower = u - theta;
        } else {
            upper = k * std::atan2(-y, x) - 180.0f;
            lower = -theta - u;
        }
    } else if (theta >= 180.0f && theta < 270.0f) {
        // The heading is now measured the other way round, so 200 counts as 160. The point (1, -1)
        // has a = 135, which is less, and the limits are 225 and 159.
        if (a < 360.0f - theta && x > 0.0f) {
            upper = 180.0f - k * std::atan2(y, x);
            lower = 360.0f - theta - u;
        } else {
            upper = 180.0f - k * std::atan2(-y, -x);
            lower = 360.0f - theta + u;
        }
    } else {
        // Takes what the three ranges above leave, 360 included. Heading 300 with the point (-1,
        // -1) uses the second pair: 315 and 59.
        if (a > 360.0f - theta && x > 0.0f) {
            upper = -k * std::atan2(y, x);
            lower = 360.0f - theta + u;
        } else {
            upper = 180.0f - k * std::atan2(y, x);
            lower = 360.0f - theta - u;
        }
    }
    engine::JointAngleLimits2D limits;
    limits.max = upper;
    limits.min = lower;
    return limits;
}

} // namespace game
