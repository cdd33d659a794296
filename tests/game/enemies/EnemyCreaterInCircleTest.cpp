/*
 * Checks how a disc area turns draws from a seeded generator into spawn points. One test replays
 * the same seed through a local copy of the formula, another looks at the spread of many points,
 * and the last asks for a negative count. The replay needs both generators to start equal and to
 * be read in the same order.
 */
#include "game/enemies/EnemyCreaterInCircle.h"

#include "engine/core/Random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace game;

namespace {

/// The point the disc should make from the next three numbers of `r`.
engine::Vec2 expectedPoint(engine::Random& r, engine::Vec2 c, float radius, float& angle) {
    // The declarators are evaluated from left to right, which fixes the draw order as angle, x
    // scale, y scale.
    float u1 = r.value(), u2 = r.value(), u3 = r.value();
    angle = 2.0f * 3.1415927f * u1;
    return {c.x + radius * std::sqrt(u2) * std::cos(angle), c.y + radius * std::sqrt(u3) * std::sin(angle)};
}

} // namespace

TEST(EnemyCreaterInCircle, EachPointUsesThreeDrawsAngleThenOneScalePerAxis) {
    for (int count : {0, 1, 5}) {
        SCOPED_TRACE(count);
        EnemyCreaterInCircle area;
        area.circleAreaPosition = {2.0f, -1.0f};
        area.radius = 3.0f;
        area.numberOfEnemies = count;
        // Three stale points are put in first, so a call that appended would fail the size check,
        // even for a count of 0.
        area.enemyPositions = {{9.0f, 9.0f}, {9.0f, 9.0f}, {9.0f, 9.0f}};
        engine::Random random(42), replica(42);

        area.CreatePositions(random);

        ASSERT_EQ(area.enemyPositions.size(), static_cast<std::size_t>(count));
        float angle = 0.0f;
        for (const engine::Vec2& p : area.enemyPositions) {
            engine::Vec2 want = expectedPoint(replica, area.circleAreaPosition, area.radius, angle);
            EXPECT_FLOAT_EQ(p.x, want.x);
            EXPECT_FLOAT_EQ(p.y, want.y);
        }
        // With no points the loop never sets the expected angle, so there is nothing to compare.
        if (count > 0) {
            EXPECT_FLOAT_EQ(area.randomAngle, angle);
        }
        // Nothing more than three draws a point was taken: both generators are at the same place.
        EXPECT_EQ(random.next(), replica.next());
    }
}

TEST(EnemyCreaterInCircle, EveryPointLiesInsideTheDiscAndTheDiscIsFilled) {
    EnemyCreaterInCircle area;
    area.circleAreaPosition = {0.0f, 1.0f};
    area.radius = 4.0f;
    area.numberOfEnemies = 2000;
    engine::Random random(7);
    area.CreatePositions(random);

    int quadrants[4] = {};
    float farthest = 0.0f;
    for (const engine::Vec2& p : area.enemyPositions) {
        engine::Vec2 d = p - area.circleAreaPosition;
        // The squared length is radius² · (u2·cos² + u3·sin²), at most radius² while the draws
        // stay within 0 to 1; the factor allows for rounding.
        ASSERT_LE(d.length(), area.radius * (1.0f + 1e-6f));
        farthest = std::max(farthest, d.length());
        // The index adds 1 for a negative x and 2 for a negative y, so an offset of (-1, -1)
        // counts in slot 3. An even spread gives about 500 each.
        ++quadrants[(d.x < 0.0f ? 1 : 0) + (d.y < 0.0f ? 2 : 0)];
    }
    EXPECT_GT(farthest, 0.95f * area.radius);
    for (int q : quadrants)
        EXPECT_GT(q, 350);
}

TEST(EnemyCreaterInCircle, NegativeCountMakesNoPoints) {
    EnemyCreaterInCircle area;
    area.numberOfEnemies = -3;
    engine::Random random(1);
    area.CreatePositions(random);
    EXPECT_TRUE(area.enemyPositions.empty());
}
