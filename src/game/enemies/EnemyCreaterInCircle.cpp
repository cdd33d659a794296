#include "game/enemies/EnemyCreaterInCircle.h"

#include <cmath>

namespace game {

engine::Vec2 EnemyCreaterInCircle::PointInDisc(engine::Random& random, engine::Vec2 centre, float radius,
                                               float& angleOut) {
    angleOut = random.angle();
    // Separate draws per axis, not one radius draw: that is how the game has always scattered them,
    // and seeded replays depend on the draw count.
    float u2 = random.value();
    float u3 = random.value();
    return {centre.x + radius * std::sqrt(u2) * std::cos(angleOut),
            centre.y + radius * std::sqrt(u3) * std::sin(angleOut)};
}

void EnemyCreaterInCircle::CreatePositions(engine::Random& random) {
    enemyPositions.assign(static_cast<std::size_t>(numberOfEnemies > 0 ? numberOfEnemies : 0),
                          engine::Vec2{});
    for (auto& p : enemyPositions)
        p = PointInDisc(random, circleAreaPosition, radius, randomAngle);
}

} // namespace game
