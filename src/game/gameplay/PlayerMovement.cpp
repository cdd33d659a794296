#include "game/gameplay/PlayerMovement.h"

#include "engine/core/DataError.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider2D.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/Assets.h"
#include "engine/scene/Engine.h"
#include "game/audio/AudioManager.h"
#include "game/audio/MusicSwitch.h"
#include "game/gameplay/GameManager.h"
#include "game/modes/EnemyWaveController.h"
#include "game/state/PrefKeys.h"
#include "game/state/Settings.h"

#include <cmath>
#include <optional>

namespace game {

namespace {
constexpr float kDegreesPerRadian = 57.29578f;
/// Within this many degrees of the joystick the vehicle turns at a third of its rate, so it settles
/// on the direction instead of weaving around it.
constexpr float kFineTurnAngle = 10.0f;
/// Within this many degrees it does not turn at all.
constexpr float kNoTurnAngle = 1.0f;
/// Physics steps a swing may crawl before it counts as held (a fifth of a second): a swing round a spot
/// almost straight ahead starts slowly and gets under way within a few.
constexpr int kStalledSwingSteps = 10;
/// The least distance (world units) beside the vehicle at which a held spot can be swung round again,
/// and for how many physics steps after the edge last held the vehicle back (a second).
constexpr float kLeastSwingRadius = 1.0f;
constexpr int kEdgeMemorySteps = 50;

/// Whether turning from `from` towards `to` the shorter way is counter-clockwise; `tie` when they point
/// straight apart (or either is zero).
bool shorterWayIsCounterClockwise(engine::Vec2 from, engine::Vec2 to, bool tie) {
    float cross = from.x * to.y - from.y * to.x;
    return cross > 0.0f ? true : cross < 0.0f ? false : tie;
}

/// The unsigned angle from straight up, degrees.
float fromUp(engine::Vec2 v) {
    return engine::Vec2::angle(v, {0.0f, 1.0f});
}
} // namespace

ENGINE_REGISTER_COMPONENT(PlayerMovement)

void PlayerMovement::describe(engine::TypeBuilder<PlayerMovement>& t) {
    t.field<&PlayerMovement::rb>("rb")
        .runtime()
        .field<&PlayerMovement::speed>("speed")
        .field<&PlayerMovement::rotationSpeed>("rotationSpeed")
        .field<&PlayerMovement::playerRotationInDegrees>("playerRotationInDegrees")
        .field<&PlayerMovement::playerRotationInRadians>("playerRotationInRadians")
        .field<&PlayerMovement::playerDirection>("playerDirection")
        .runtime()
        .field<&PlayerMovement::joystickDirection>("joystickDirection")
        .runtime()
        .field<&PlayerMovement::angle>("angle")
        .field<&PlayerMovement::joystick>("joystick")
        .field<&PlayerMovement::speedDecreased>("speedDecreased")
        .runtime()
        .field<&PlayerMovement::circle>("circle");
}

void PlayerMovement::OnStart() {
    circle = engine().findWithTag("Circle");
    rb = gameObject().getComponent<engine::Rigidbody2D>();
    if (rb) rb->setVelocity({0.0f, speed});
    engine::GameObject* stick = engine().findWithTag("Joystick");
    joystick = stick ? stick->getComponent<engine::Joystick>() : nullptr;
    pivotSteering = gameObject().getComponent<Player>();
}

void PlayerMovement::OnPhysicsStep() {
    // A pivot that cannot work (none in the scene) switches itself off and leaves the controls to steer.
    if (pivotSteering && pivotSteering->enabled()) {
        PivotScheme();
        return;
    }
    // Read every step: the setting is changed in the menu and only ever applies from the next level.
    if (Settings::arrowsChosen(engine().prefs()))
        ArrowsScheme();
    else
        JoystickScheme();
}

void PlayerMovement::DriveAlongHeading() {
    playerRotationInDegrees = gameObject().rotation();
    playerRotationInRadians = playerRotationInDegrees / kDegreesPerRadian;
    if (rb)
        rb->setVelocity(
            {-speed * std::sin(playerRotationInRadians), speed * std::cos(playerRotationInRadians)});
}

void PlayerMovement::ArrowsScheme() {
    // Out of sight too: the halves of the screen are the controls here.
    if (joystick) {
        joystick->setEnabled(false);
        joystick->gameObject().setActive(false);
    }
    DriveAlongHeading();
    engine::Input& input = engine().input();
    // The latest thumb down steers, so one hands over to the other; one on the pause button does not.
    std::optional<engine::Vec2> held = input.steeringPosition();
    if (!held) return;
    float step = rotationSpeed * engine().time().deltaTime();
    bool rightHalf = held->x > static_cast<float>(input.screenWidth()) * 0.5f;
    gameObject().setRotation(rightHalf ? playerRotationInDegrees - step : playerRotationInDegrees + step);
}

void PlayerMovement::PivotScheme() {
    // Not even shown: a control that looks like it steers but does not would be the first thing a
    // player tries. A touch where it was is a touch like any other.
    if (joystick) joystick->gameObject().setActive(false);
    const engine::Vec2 at = gameObject().position().xy();
    const engine::Vec2 moved = at - stepStart_;
    const float stepLength = speed * engine().time().deltaTime();
    // Further than a step drives it is a placement (the continue), which says nothing about the edge.
    const bool measured = lastPivotStep_ != PivotStep::None && moved.length() <= 1.5f * stepLength + 1e-4f;
    stepStart_ = at;
    if (!pivotSteering->reachedFullSpeed) {
        // A swing goes on at full speed once under way. One that hardly moves step after step is held:
        // against the arena's edge, or round a spot straight ahead of the vehicle, and would hold it
        // there for as long as the finger stays down.
        bool slow = measured && lastPivotStep_ == PivotStep::Hinged && moved.length() < 0.3f * stepLength;
        stalledSteps_ = slow ? stalledSteps_ + 1 : 0;
        lastPivotStep_ = PivotStep::Hinged;
        if (stalledSteps_ < kStalledSwingSteps) return;
        stalledSteps_ = 0;
        pivotSteering->EndSwing();
    } else {
        if (measured && lastPivotStep_ == PivotStep::Free && GlanceOff(moved)) stepsSinceEdge_ = 0;
        if (stepsSinceEdge_ < kEdgeMemorySteps) ++stepsSinceEdge_;
        // Just off the edge with the finger still on a spot inside: round it once it is abreast.
        if (pivotSteering->swingPending() && stepsSinceEdge_ < kEdgeMemorySteps && SpotWithinReach()) {
            pivotSteering->SwingAgain();
            lastPivotStep_ = PivotStep::Hinged;
            return;
        }
    }
    lastPivotStep_ = PivotStep::Free;
    // In flight the heading holds: a bump against the arena's edge must not leave the vehicle spinning
    // (its rotation is free so that a swing can turn it).
    if (rb) rb->setAngularVelocity(0.0f);
    // Keys and a gamepad turn it as they turn the other vehicles, towards where they point; from the
    // heading it has now, which a swing or the edge may have changed since the last step.
    const engine::Vec2 stick = engine().input().keyboardStick();
    if (stick.x != 0.0f || stick.y != 0.0f) {
        playerRotationInDegrees = gameObject().rotation();
        playerDirection = gameObject().up();
        joystickDirection = stick;
        angle = engine::Vec2::angle(playerDirection, joystickDirection);
        Turn();
    }
    DriveAlongHeading();
    driven_ = rb ? rb->velocity() : engine::Vec2{};
}

bool PlayerMovement::GlanceOff(engine::Vec2 moved) {
    const engine::Vec2 meant = driven_ * engine().time().deltaTime();
    const engine::Vec2 heldBack = meant - moved;
    // Only the edge is solid to the vehicle; anything less than a tenth of the step is rounding.
    if (heldBack.length() <= 0.1f * meant.length()) return false;
    // The edge pushes back along its normal: what is left of the heading across that runs along it.
    edgeNormal_ = heldBack.normalized();
    const engine::Vec2 heading = gameObject().up();
    engine::Vec2 along = heading - edgeNormal_ * heading.dot(edgeNormal_);
    // Straight into the edge, either way along it is as good: the left one.
    if (along.length() < 1e-3f) along = {-edgeNormal_.y, edgeNormal_.x};
    gameObject().setRotation(std::atan2(-along.x, along.y) * kDegreesPerRadian);
    return true;
}

bool PlayerMovement::SpotWithinReach() const {
    const engine::Vec2 heading = gameObject().up();
    const engine::Vec2 toSpot = pivotSteering->spot() - gameObject().position().xy();
    // On the arena's side of the edge, no longer ahead (a swing round a spot ahead runs into the edge
    // first), and far enough aside for a swing to have room.
    const bool inside = toSpot.dot(edgeNormal_) < 0.0f;
    const bool abreast = toSpot.dot(heading) <= 0.0f;
    const float aside = std::fabs(heading.x * toSpot.y - heading.y * toSpot.x);
    return inside && abreast && aside >= kLeastSwingRadius;
}

void PlayerMovement::JoystickScheme() {
    playerDirection = rb ? rb->velocity() : engine::Vec2{};
    joystickDirection =
        joystick ? engine::Vec2{joystick->horizontal(), joystick->vertical()} : engine::Vec2{};
    angle = engine::Vec2::angle(playerDirection, joystickDirection);
    Turn();
    DriveAlongHeading();
}

void PlayerMovement::Turn() {
    if (angle < kFineTurnAngle && !speedDecreased) {
        speedDecreased = true;
        rotationSpeed = rotationSpeed / 3.0f;
    }
    if (angle >= kFineTurnAngle && speedDecreased) {
        speedDecreased = false;
        rotationSpeed = rotationSpeed * 3.0f;
    }
    if (angle <= kNoTurnAngle) return;

    const engine::Vec2 p = playerDirection;
    const engine::Vec2 j = joystickDirection;
    // Each case picks the shorter way round towards the joystick.
    bool counterClockwise;
    if (p.x > 0.0f && j.x > 0.0f)
        counterClockwise = fromUp(p) >= fromUp(j);
    else if (p.x > 0.0f && j.x < 0.0f)
        counterClockwise = fromUp(j) <= fromUp(-p);
    else if (p.x < 0.0f && j.x < 0.0f)
        counterClockwise = fromUp(p) <= fromUp(j);
    else if (p.x != 0.0f && j.x != 0.0f)
        counterClockwise = fromUp(j) >= fromUp(-p);
    else
        // With an x of exactly 0 the rule above turns the long way (heading straight up at the start
        // of a run, a stick to the left would swing right and back for ever); the side the stick lies
        // on decides instead, and only a stick straight behind keeps the rule's choice.
        counterClockwise = shorterWayIsCounterClockwise(p, j, fromUp(j) >= fromUp(-p));

    float step = rotationSpeed * engine().time().deltaTime();
    gameObject().setRotation(counterClockwise ? playerRotationInDegrees + step
                                              : playerRotationInDegrees - step);
}

void PlayerMovement::OnContactBegin(engine::Collider2D& other) {
    const std::string& tag = other.gameObject().tag();
    bool chaser = tag == "EnemyRed";
    if (!chaser && tag != "Obstacle") return;
    // Contacts found in the same step as the crash still arrive after it has turned every collider
    // off; the run has ended once.
    bool collidable = false;
    for (auto* collider : gameObject().getComponents<engine::Collider2D>())
        collidable = collidable || collider->enabled();
    if (!collidable) return;

    // The panel reads the stored best before it is raised below, so it can announce a new best.
    if (engine::GameObject* managerObject = engine().findWithTag("GameManager"))
        if (auto* manager = managerObject->getComponent<GameManager>()) manager->GameOver();

    engine::Prefs& prefs = engine().prefs();
    if (chaser || PrefKeys::isChallange.get(prefs) == 0) {
        if (PrefKeys::highestScore.get(prefs) < EnemyWaveController::highScore)
            PrefKeys::highestScore.set(prefs, EnemyWaveController::highScore);
    }

    const char* effect = chaser ? "particles/Crush Particle Red" : "particles/Crush Particle";
    try {
        engine().instantiate(*engine().assets().loadTemplate(effect), gameObject().position(), 0.0f);
    } catch (const engine::DataError& e) {
        // The effect is only looks; the run still has to end properly.
        engine::logWarning(std::string("crash effect left out: ") + e.what());
    }

    LeaveWreck();
    if (auto* sprite = gameObject().getComponent<engine::SpriteRenderer>()) sprite->setEnabled(false);
    for (auto* collider : gameObject().getComponents<engine::Collider2D>())
        collider->setEnabled(false);
    if (circle)
        if (auto* ballCollider = circle->getComponent<engine::Collider2D>()) ballCollider->setEnabled(false);

    // The crash is felt too, where the phone or a gamepad can buzz; a player who silenced the game's
    // sounds is not buzzed either.
    if (PrefKeys::soundEnabled.get(prefs, 0) == 1) engine().haptics().pulse(kCrashBuzzSeconds, 1.0f);
    auto* audio = engine().findComponent<AudioManager>();
    if (!audio) return;
    if (PrefKeys::soundEnabled.get(prefs, 0) == 1) audio->Play("CrushSound");
    MusicSwitch::endOfRun(engine());
}

void PlayerMovement::LeaveWreck() {
    auto* sprite = gameObject().getComponent<engine::SpriteRenderer>();
    if (!sprite || !sprite->enabled()) return;
    // A plain copy of the sprite, untagged, so nothing takes it for the vehicle; the flash draws over it.
    engine::GameObject* wreck = engine().createObject("Wreck");
    wreck->setPosition(gameObject().position());
    wreck->setRotation(gameObject().rotation());
    wreck->setLocalScale(gameObject().localScale());
    auto* copy = wreck->addComponent<engine::SpriteRenderer>();
    copy->sprite = sprite->sprite;
    copy->color = sprite->color;
    copy->sortingOrder = sprite->sortingOrder;
    copy->flipX = sprite->flipX;
    copy->flipY = sprite->flipY;
    engine().destroy(wreck, kWreckSeconds);
}

} // namespace game
