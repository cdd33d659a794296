#pragma once

#include "engine/core/Random.h"
#include "engine/core/Vec2.h"

#include <vector>

namespace game {

/// A spawn disc that scatters enemy points over itself. A plain record held inline by the spawners,
/// one per area.
struct EnemyCreaterInCircle {
    static constexpr const char* recordName = "EnemyCreaterInCircle";

    /// Centre of the disc (world units).
    engine::Vec2 circleAreaPosition;
    /// Radius of the disc (world units).
    float radius = 0.0f;
    /// How many points CreatePositions makes; scene data may give 0 to 1000.
    int numberOfEnemies = 0;
    /// The points made by the last CreatePositions, in creation order (world units).
    std::vector<engine::Vec2> enemyPositions;
    /// The last angle drawn (radians).
    float randomAngle = 0.0f;

    /// Replaces enemyPositions with numberOfEnemies fresh points of the disc, three draws each. The
    /// spawner passes the engine's generator so a seeded run scatters the same way every time.
    void CreatePositions(engine::Random& random);

    /// One random point of the disc (centre, radius): draws u1, u2, u3 in that order, stores the
    /// angle 2π·u1 in `angleOut` (radians) and returns centre + (R·√u2·cos, R·√u3·sin).
    static engine::Vec2 PointInDisc(engine::Random& random, engine::Vec2 centre, float radius,
                                    float& angleOut);

    template <class B> static void describe(B& t) {
        t.template field<&EnemyCreaterInCircle::circleAreaPosition>("circleAreaPosition")
            .template field<&EnemyCreaterInCircle::radius>("radius")
            .template field<&EnemyCreaterInCircle::numberOfEnemies>("numberOfEnemies")
            .within(0, 1000)
            .template field<&EnemyCreaterInCircle::enemyPositions>("enemyPositions")
            .template field<&EnemyCreaterInCircle::randomAngle>("randomAngle");
    }
};

} // namespace game
