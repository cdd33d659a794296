#include "game/gameplay/PlayerMovement.h"

#include "engine/core/DataError.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider2D.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/Assets.h"
#include "engine/scene/Engine.h"
#include "game/audio/AudioManager.h"
#include "game/enemies/EnemyWaveController.h"
#include "game/gameplay/GameManager.h"

#include <cmath>

namespace game {

namespace {
constexpr float kDegreesPerRadian = 57.29578f;
/// Within this many degrees of the joystick the vehicle turns at a third of its rate, so it settles
/// on the direction instead of weaving around it.
constexpr float kFineTurnAngle = 10.0f;
/// Within this many degrees it does not turn at all.
constexpr float kNoTurnAngle = 1.0f;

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
        .field<&PlayerMovement::speed>("speed")
        .field<&PlayerMovement::rotationSpeed>("rotationSpeed")
        .field<&PlayerMovement::playerRotationInDegrees>("playerRotationInDegrees")
        .field<&PlayerMovement::playerRotationInRadians>("playerRotationInRadians")
        .field<&PlayerMovement::playerDirection>("playerDirection")
        .field<&PlayerMovement::joystickDirection>("joystickDirection")
        .field<&PlayerMovement::angle>("angle")
        .field<&PlayerMovement::joystick>("joystick")
        .field<&PlayerMovement::speedDecreased>("speedDecreased")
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
    if (engine().prefs().getString("SelectedController", "joystick") == "arrows")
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
    if (joystick) joystick->setEnabled(false);
    DriveAlongHeading();
    engine::Input& input = engine().input();
    if (!input.pointerHeld()) return;
    float step = rotationSpeed * engine().time().deltaTime();
    bool rightHalf = input.pointerPosition().x > static_cast<float>(input.screenWidth()) * 0.5f;
    gameObject().setRotation(rightHalf ? playerRotationInDegrees - step : playerRotationInDegrees + step);
}

void PlayerMovement::PivotScheme() {
    // Not even shown: a control that looks like it steers but does not would be the first thing a
    // player tries. A touch where it was is a touch like any other.
    if (joystick) joystick->gameObject().setActive(false);
    if (!pivotSteering->reachedFullSpeed) return;
    // In flight the heading holds: a bump against the arena's edge must not leave the vehicle spinning
    // (its rotation is free so that a swing can turn it).
    if (rb) rb->setAngularVelocity(0.0f);
    DriveAlongHeading();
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
    if (chaser || prefs.getInt("isChallange", 0) == 0) {
        if (prefs.getInt("highestScore", 0) < EnemyWaveController::highScore)
            prefs.setInt("highestScore", EnemyWaveController::highScore);
    }

    const char* effect = chaser ? "particles/Crush Particle Red" : "particles/Crush Particle";
    try {
        engine().instantiate(*engine().assets().loadTemplate(effect), gameObject().position(), 0.0f);
    } catch (const engine::DataError& e) {
        // The effect is only looks; the run still has to end properly.
        engine::logWarning(std::string("crash effect left out: ") + e.what());
    }

    if (auto* sprite = gameObject().getComponent<engine::SpriteRenderer>()) sprite->setEnabled(false);
    for (auto* collider : gameObject().getComponents<engine::Collider2D>())
        collider->setEnabled(false);
    if (circle)
        if (auto* ballCollider = circle->getComponent<engine::Collider2D>()) ballCollider->setEnabled(false);

    // The crash is felt too, where the phone or a gamepad can buzz; a player who silenced the game's
    // sounds is not buzzed either.
    if (prefs.getInt("SoundEnabled", 0) == 1) engine().haptics().pulse(kCrashBuzzSeconds, 1.0f);
    auto* audio = engine().findComponent<AudioManager>();
    if (!audio) return;
    if (prefs.getInt("SoundEnabled", 0) == 1) audio->Play("CrushSound");
    if (prefs.getInt("MusicEnabled", 1) == 1) {
        audio->PauseWithFadeOut("GameMusic2", 2.0f);
        audio->PlayWithFadeIn("GameMusic", 5.0f);
    }
}

} // namespace game
