#include "game/enemies/EnemyRed.h"

#include "game/enemies/EnemiesTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace game;

using enemiestest::field;
using enemiestest::object;
using enemiestest::step;
using engine::Vec2;
using engine::Vec3;

namespace game {
/// Drives the turn with an exact angle, which no pair of vectors produces.
struct EnemyRedTestAccess {
    static void turn(engine::Engine& e, EnemyRed& red, float angle, Vec2 dir, Vec2 toPlayer, float heading) {
        red.angle = angle;
        red.enemyDirection = dir;
        red.fromEnemyToPlayerDirection = toPlayer;
        red.enemyRotationInDegrees = heading;
        e.time().setInPhysicsStep(true);
        red.RotatePlayer();
        e.time().setInPhysicsStep(false);
    }
    static bool& speedDecreased(EnemyRed& red) { return red.speedDecreased; }
};
} // namespace game

namespace {

struct ChaserScene {
    std::unique_ptr<engine::Engine> e = enemiestest::makeEngine();
    engine::GameObject* chaser = nullptr;
    engine::GameObject* vehicle = nullptr;
    EnemyRed* red = nullptr;

    /// The chaser at the origin turned to `rotation`, not started yet.
    explicit ChaserScene(float rotation, float speed = 1.0f, float rotationSpeed = 60.0f) {
        e->loadSceneNow("Chaser");
        chaser = &object(*e, "/Chaser");
        vehicle = &object(*e, "/Vehicle");
        red = chaser->getComponent<EnemyRed>();
        red->speed = speed;
        red->rotationSpeed = rotationSpeed;
        chaser->setRotation(rotation);
    }
    void placeVehicle(Vec2 fromChaser) {
        Vec3 c = chaser->position();
        vehicle->setPosition({c.x + fromChaser.x, c.y + fromChaser.y, 0.0f});
    }
};

float wrap(float degrees) {
    float r = std::fmod(degrees, 360.0f);
    return r < 0.0f ? r + 360.0f : r;
}

/// Difference of two headings, in (-180, 180].
float headingDelta(float a, float b) {
    float d = std::fmod(a - b + 540.0f, 360.0f) - 180.0f;
    return d;
}

} // namespace

TEST(EnemyRed, StartsAlongPlusYWhateverItsRotation) {
    ChaserScene s(90.0f, 2.0f, 0.0f);
    s.placeVehicle({0.0f, 10.0f}); // dead ahead of (0, speed): no turn on the first step
    step(*s.e);
    EXPECT_EQ(field<Vec2>(*s.red, "enemyDirection"), (Vec2{0.0f, 2.0f}));
    // The creation rotation is kept and is the course from this very step on.
    EXPECT_NEAR(s.chaser->rotation(), 90.0f, 1e-3f);
    EXPECT_FLOAT_EQ(field<float>(*s.red, "enemyRotationInDegrees"), 90.0f);
    EXPECT_NEAR(s.chaser->position().x, -2.0f * 0.02f, 1e-5f);
    EXPECT_NEAR(s.chaser->position().y, 0.0f, 1e-5f);
}

TEST(EnemyRed, FirstTurnStartsFromHeadingZeroNotFromTheCreationRotation) {
    ChaserScene s(90.0f);
    s.placeVehicle({1.0f, 1.0f});
    step(*s.e);
    // Straight up counts as the last case of the turn table: the vehicle at 45° is clockwise.
    EXPECT_NEAR(s.chaser->rotation(), 360.0f - 60.0f * 0.02f, 1e-3f);
}

TEST(EnemyRed, TurnsByTheTableOfDirections) {
    struct Case {
        const char* name;
        float heading; // degrees; 300 moves right and up, 60 left and up, 0 straight up
        Vec2 toVehicle;
        bool clockwise;
    };
    const Case cases[] = {
        {"both right, vehicle further from up", 300.0f, {1.0f, -1.0f}, true},
        {"both right, vehicle nearer to up", 300.0f, {0.2f, 1.0f}, false},
        {"right and left, vehicle beyond the reverse", 300.0f, {-1.0f, -1.0f}, true},
        {"right and left, vehicle before the reverse", 300.0f, {-1.0f, 1.0f}, false},
        {"both left, vehicle further from up", 60.0f, {-1.0f, -1.0f}, false},
        {"both left, vehicle nearer to up", 60.0f, {-0.2f, 1.0f}, true},
        {"left and right, vehicle before the reverse", 60.0f, {1.0f, 1.0f}, true},
        {"left and right, vehicle beyond the reverse", 60.0f, {1.0f, -1.0f}, false},
        {"right, vehicle straight up: the shorter way, over the top", 300.0f, {0.0f, 1.0f}, false},
        {"left, vehicle straight down", 60.0f, {0.0f, -1.0f}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChaserScene s(c.heading);
        // First step with the vehicle dead ahead of the start velocity: no turn, the course becomes
        // the heading under test.
        s.placeVehicle({0.0f, 10.0f});
        step(*s.e);
        ASSERT_NEAR(s.chaser->rotation(), c.heading, 1e-3f);
        s.placeVehicle(c.toVehicle);
        step(*s.e);
        ASSERT_GE(field<float>(*s.red, "angle"), 10.0f); // full turn rate again
        float turn = 60.0f * 0.02f;
        float want = wrap(c.clockwise ? c.heading - turn : c.heading + turn);
        EXPECT_NEAR(headingDelta(s.chaser->rotation(), want), 0.0f, 1e-3f);
    }
}

// Later waves' chasers start heading straight up: the side the vehicle is on decides the turn, and a
// vehicle straight behind keeps the table's choice.
TEST(EnemyRed, StraightUpTurnsTheShorterWayTowardsTheVehicle) {
    struct Case {
        Vec2 toVehicle;
        bool clockwise;
    };
    for (const Case& c : {Case{{1.0f, 1.0f}, true}, Case{{-1.0f, 1.0f}, false}, Case{{0.5f, -1.0f}, true},
                          Case{{-0.5f, -1.0f}, false}, Case{{0.0f, -1.0f}, false}}) {
        SCOPED_TRACE(c.toVehicle.x);
        ChaserScene s(0.0f);
        s.placeVehicle(c.toVehicle);
        step(*s.e);
        float want = wrap(c.clockwise ? -1.2f : 1.2f);
        EXPECT_NEAR(headingDelta(s.chaser->rotation(), want), 0.0f, 1e-3f);
    }
}

TEST(EnemyRed, AngleBoundariesOfOneAndTenDegrees) {
    struct Case {
        float angle;
        bool slowedBefore;
        bool slowedAfter;
        bool turns;
    };
    const Case cases[] = {
        {1.0f, false, true, false},
        {std::nextafter(1.0f, 2.0f), false, true, true},
        {std::nextafter(10.0f, 0.0f), false, true, true},
        {std::nextafter(10.0f, 0.0f), true, true, true},
        {10.0f, false, false, true},
        {10.0f, true, false, true},
        {0.0f, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.angle << (c.slowedBefore ? " slowed" : " full"));
        ChaserScene s(50.0f, 1.0f, c.slowedBefore ? 20.0f : 60.0f);
        step(*s.e);
        EnemyRedTestAccess::speedDecreased(*s.red) = c.slowedBefore;
        s.red->rotationSpeed = c.slowedBefore ? 20.0f : 60.0f;
        s.chaser->setRotation(50.0f);

        // Moving right and up with the vehicle right and down: a clockwise turn from the stored 100.
        EnemyRedTestAccess::turn(*s.e, *s.red, c.angle, {0.866f, 0.5f}, {1.0f, -1.0f}, 100.0f);

        EXPECT_EQ(EnemyRedTestAccess::speedDecreased(*s.red), c.slowedAfter);
        float rate = c.slowedAfter ? 20.0f : 60.0f;
        EXPECT_FLOAT_EQ(s.red->rotationSpeed, rate);
        if (c.turns)
            EXPECT_NEAR(s.chaser->rotation(), 100.0f - rate * 0.02f, 1e-4f);
        else
            EXPECT_NEAR(s.chaser->rotation(), 50.0f, 1e-4f);
    }
}

TEST(EnemyRed, WithNoSpeedItStandsStillAndStopsTurning) {
    ChaserScene s(30.0f, 0.0f);
    s.placeVehicle({3.0f, -2.0f});
    step(*s.e);
    Vec3 at = s.chaser->position();
    float heading = s.chaser->rotation();
    for (int i = 0; i < 20; ++i)
        step(*s.e);
    EXPECT_EQ(s.chaser->position(), at);
    EXPECT_EQ(s.chaser->rotation(), heading);
    EXPECT_EQ(field<float>(*s.red, "angle"), 0.0f);
}
