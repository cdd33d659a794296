#include "game/enemies/EnemyRed.h"

#include "engine/scene/Engine.h"

#include <cmath>

namespace game {

ENGINE_REGISTER_COMPONENT(EnemyRed)

void EnemyRed::describe(engine::TypeBuilder<EnemyRed>& t) {
    t.field<&EnemyRed::player>("player")
        .field<&EnemyRed::speed>("speed")
        .field<&EnemyRed::rb>("rb")
        .runtime()
        .field<&EnemyRed::rotationSpeed>("rotationSpeed")
        .field<&EnemyRed::enemyRotationInDegrees>("enemyRotationInDegrees")
        .runtime()
        .field<&EnemyRed::enemyRotationInRadians>("enemyRotationInRadians")
        .runtime()
        .field<&EnemyRed::enemyDirection>("enemyDirection")
        .runtime()
        .field<&EnemyRed::fromEnemyToPlayerDirection>("fromEnemyToPlayerDirection")
        .runtime()
        .field<&EnemyRed::angle>("angle")
        .runtime()
        .field<&EnemyRed::speedDecreased>("speedDecreased")
        .runtime();
}

void EnemyRed::OnStart() {
    player = engine().findWithTag("Player");
    rb = gameObject().getComponent<engine::Rigidbody2D>();
    if (rb) rb->setVelocity({0.0f, speed});
}

void EnemyRed::OnPhysicsStep() {
    enemyDirection = rb ? rb->velocity() : engine::Vec2{};
    // Without a vehicle the chaser has nothing to turn to and just keeps its course.
    fromEnemyToPlayerDirection =
        player ? (player->position() - gameObject().position()).xy() : engine::Vec2{};
    angle = engine::Vec2::angle(enemyDirection, fromEnemyToPlayerDirection);
    RotatePlayer();
    enemyRotationInDegrees = gameObject().rotation();
    enemyRotationInRadians = enemyRotationInDegrees / 57.29578f;
    if (rb)
        rb->setVelocity(
            {-speed * std::sin(enemyRotationInRadians), speed * std::cos(enemyRotationInRadians)});
}

void EnemyRed::RotatePlayer() {
    // Both tests look at the same angle, so exactly 10 never slows the turn and restores a slowed one.
    if (angle < 10.0f && !speedDecreased) {
        speedDecreased = true;
        rotationSpeed /= 3.0f;
    }
    if (angle >= 10.0f && speedDecreased) {
        speedDecreased = false;
        rotationSpeed *= 3.0f;
    }
    if (angle <= 1.0f) return;

    const engine::Vec2 e = enemyDirection;
    const engine::Vec2 p = fromEnemyToPlayerDirection;
    const engine::Vec2 up{0.0f, 1.0f};
    auto fromUp = [&](engine::Vec2 v) { return engine::Vec2::angle(v, up); };
    bool clockwise;
    if (e.x > 0.0f && p.x > 0.0f)
        clockwise = fromUp(e) < fromUp(p);
    else if (e.x > 0.0f && p.x < 0.0f)
        clockwise = fromUp(p) > fromUp(-e);
    else if (e.x < 0.0f && p.x < 0.0f)
        clockwise = fromUp(e) > fromUp(p);
    else if (e.x != 0.0f && p.x != 0.0f)
        clockwise = fromUp(p) < fromUp(-e);
    else {
        // With an x of exactly 0 (every chaser of a later wave starts heading straight up) the rule
        // above turns the long way; the side the vehicle lies on decides instead, and only a vehicle
        // straight behind keeps the rule's choice.
        float cross = e.x * p.y - e.y * p.x;
        clockwise = cross < 0.0f ? true : cross > 0.0f ? false : fromUp(p) < fromUp(-e);
    }

    // Turns from the heading stored at the end of the last step, not from a fresh reading.
    float turn = rotationSpeed * engine().time().deltaTime();
    gameObject().setRotation(clockwise ? enemyRotationInDegrees - turn : enemyRotationInDegrees + turn);
}

} // namespace game
