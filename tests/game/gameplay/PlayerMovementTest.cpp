/*
 * Checks steering and crashing. The steering tests use Drive, a lone vehicle, and compare heading,
 * turn rate and velocity for the joystick and for the arrows scheme. The crash tests use Crash,
 * which loads the fixture level, drops an enemy trigger on the vehicle and then looks at the
 * panel, the stored best, the effect, the sounds and the haptics. For these, prefs go in before
 * start(), while the static EnemyWaveController::highScore is set after it.
 */
#include "game/gameplay/PlayerMovement.h"
#include "engine/physics/CircleCollider2D.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/Engine.h"
#include "engine/ui/Joystick.h"
#include "engine/ui/Text.h"
#include "game/audio/AudioManager.h"
#include "game/modes/EnemyWaveController.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

using namespace game;

namespace {

using engine::Vec2;

constexpr float kSpeed = 5.0f;
constexpr float kRotationSpeed = 150.0f; // 3 degrees a step, 1 degree at a third

/// A vehicle alone with a joystick; every frame of 0.02 s is exactly one physics step.
struct Drive {
    std::unique_ptr<engine::Engine> e;
    engine::GameObject* vehicle = nullptr;
    engine::Rigidbody2D* body = nullptr;
    PlayerMovement* movement = nullptr;
    engine::Joystick* stick = nullptr;

    // freezeRotation keeps the physics from turning the body, so a change of heading comes from
    // PlayerMovement. The screen is 540 wide, which puts its middle at x = 270 for the arrow
    // cases.
    explicit Drive(float heading) {
        e = testsupport::makeEngine({testsupport::gameAssets()});
        e->input().setScreenSize(540, 960);
        engine::GameObject* joystickObject = e->createObject("Joystick");
        joystickObject->setTag("Joystick");
        stick = joystickObject->addComponent<engine::Joystick>();
        vehicle = e->createObject("Vehicle");
        vehicle->setRotation(heading);
        body = vehicle->addComponent<engine::Rigidbody2D>();
        body->freezeRotation = true;
        movement = vehicle->addComponent<PlayerMovement>();
        movement->speed = kSpeed;
        movement->rotationSpeed = kRotationSpeed;
    }
    void step() { e->frame(0.02f); }
    void point(Vec2 j) { stick->setDrag(j.x != 0.0f || j.y != 0.0f, j); }
};

// Headings run counter-clockwise from straight up. At 0 the velocity is (0, 5), at 90 it is (-5,
// 0) and at 270 it is (5, 0). Dividing by 57.29578 turns degrees into radians.
void expectVelocityAlong(const Drive& d, float heading) {
    float r = heading / 57.29578f;
    EXPECT_NEAR(d.body->velocity().x, -kSpeed * std::sin(r), 1e-4f);
    EXPECT_NEAR(d.body->velocity().y, kSpeed * std::cos(r), 1e-4f);
}

// With the stick at rest the angle is 0, below the 10 degrees where the full rate starts, so 150
// becomes 50. The second step must leave it at 50, not cut it to 16.7.
TEST(PlayerMovement, JoystickAtRestThirdsTheTurnRateAndKeepsGoingStraight) {
    Drive d(270.0f);
    d.step();
    EXPECT_FLOAT_EQ(d.movement->angle, 0.0f);
    EXPECT_FLOAT_EQ(d.movement->rotationSpeed, kRotationSpeed / 3.0f);
    EXPECT_FLOAT_EQ(d.vehicle->rotation(), 270.0f);
    expectVelocityAlong(d, 270.0f);
    d.step();
    EXPECT_FLOAT_EQ(d.movement->rotationSpeed, kRotationSpeed / 3.0f) << "divided once, not every step";
}

struct TurnCase {
    float heading;
    Vec2 joystick;
    float expectedHeading;
};

class PlayerMovementTurn : public ::testing::TestWithParam<TurnCase> {};

TEST_P(PlayerMovementTurn, TurnsTowardsTheJoystickTheWayTheTableSays) {
    const TurnCase& c = GetParam();
    Drive d(c.heading);
    d.step(); // at rest: stores the heading and sets the velocity along it
    d.point(c.joystick);
    d.step();
    // The step at rest had cut the rate to 50, so this also shows it being restored before the
    // turn: 3 degrees are turned, not 1.
    EXPECT_FLOAT_EQ(d.movement->rotationSpeed, kRotationSpeed) << "back to full rate beyond 10 degrees";
    EXPECT_NEAR(d.vehicle->rotation(), c.expectedHeading, 1e-3f);
    EXPECT_NEAR(d.movement->playerRotationInDegrees, c.expectedHeading, 1e-3f);
    expectVelocityAlong(d, c.expectedHeading);
}

// The heading moves 3 degrees the shorter way, and adding means counter-clockwise. From 270, a
// stick at (0.7, 0.7) points along 315, so the heading goes to 273; from 240, a stick to the left
// points along 90 and the heading goes down to 237. In the last row both ways are 180 degrees
// long, and the heading goes up.
INSTANTIATE_TEST_SUITE_P(
    Table, PlayerMovementTurn,
    ::testing::Values(TurnCase{270.0f, {0.7f, 0.7f}, 273.0f},  // both right, joystick higher
                      TurnCase{270.0f, {0.7f, -0.7f}, 267.0f}, // both right, joystick lower
                      TurnCase{300.0f, {-0.9f, 0.0f}, 303.0f}, // right-up to left: over the top
                      TurnCase{240.0f, {-0.9f, 0.0f}, 237.0f}, // right-down to left: under
                      TurnCase{60.0f, {-0.7f, -0.7f}, 63.0f},  // both left, joystick lower
                      TurnCase{60.0f, {-0.1f, 0.9f}, 57.0f},   // both left, joystick higher
                      TurnCase{90.0f, {0.7f, 0.7f}, 87.0f},    // left to right-up: over the top
                      TurnCase{90.0f, {0.7f, -0.7f}, 93.0f},   // left to right-down: under
                      TurnCase{0.0f, {0.9f, 0.0f}, 357.0f},    // straight up: the side of the stick decides
                      TurnCase{0.0f, {-0.9f, 0.0f}, 3.0f},     // ... so a stick to the left turns left
                      TurnCase{270.0f, {0.0f, 0.9f}, 273.0f},  // right to straight up: over the top
                      TurnCase{270.0f, {0.0f, -0.9f}, 267.0f}, // right to straight down: under
                      TurnCase{0.0f, {0.0f, -0.9f}, 3.0f}));   // straight behind keeps the table's way

struct BoundaryCase {
    float angle;
    float expectedRate;
    float expectedHeading;
};

class PlayerMovementBoundary : public ::testing::TestWithParam<BoundaryCase> {};

// A measured angle never lands exactly on 10 or 1 (acos in floats skips them), so the turn is run on
// a set angle with the directions of a real step: motion up, joystick up and to the right.
TEST_P(PlayerMovementBoundary, TenDegreesIsFullRateAndOneDegreeDoesNotTurn) {
    Drive d(0.0f);
    d.step();
    d.point({0.25f, 0.9f});
    d.step(); // about 15.5 degrees: full rate again, one clockwise turn to 357
    ASSERT_NEAR(d.movement->playerRotationInDegrees, 357.0f, 1e-3f);
    ASSERT_FLOAT_EQ(d.movement->rotationSpeed, kRotationSpeed);
    // Turn() works from the angle field, so setting it here replaces the measured one; the
    // directions left by the last step still decide the side.
    d.movement->angle = GetParam().angle;
    d.movement->Turn();
    EXPECT_FLOAT_EQ(d.movement->rotationSpeed, GetParam().expectedRate);
    EXPECT_NEAR(d.vehicle->rotation(), GetParam().expectedHeading, 1e-3f);
}

// The rows start from 357 and turn clockwise. At 10 the full rate takes 3 degrees, giving 354; at
// 9.99 and 1.001 a third of it takes 1, giving 356. At 1 the rate is still cut, but no turn
// follows and 357 stays.
INSTANTIATE_TEST_SUITE_P(Angles, PlayerMovementBoundary,
                         ::testing::Values(BoundaryCase{10.0f, kRotationSpeed, 354.0f},
                                           BoundaryCase{9.99f, kRotationSpeed / 3.0f, 356.0f},
                                           BoundaryCase{1.001f, kRotationSpeed / 3.0f, 356.0f},
                                           BoundaryCase{1.0f, kRotationSpeed / 3.0f, 357.0f}));

struct ArrowCase {
    std::optional<float> pointerX; // held at this x, or not held
    float expectedHeading;
};

class PlayerMovementArrows : public ::testing::TestWithParam<ArrowCase> {};

TEST_P(PlayerMovementArrows, HeldPointerTurnsByItsHalfOfTheScreenAndTheJoystickIsOff) {
    Drive d(30.0f);
    d.e->prefs().setString("SelectedController", "arrows");
    // The stick is pushed right as well. If it still steered, the row without a pointer would end
    // at 27 instead of 30.
    d.point({0.9f, 0.0f});
    if (GetParam().pointerX) d.e->input().pressPointer({*GetParam().pointerX, 300.0f});
    d.step();
    EXPECT_NEAR(d.vehicle->rotation(), GetParam().expectedHeading, 1e-3f);
    // This step's velocity still follows the heading it started with.
    expectVelocityAlong(d, 30.0f);
    EXPECT_FLOAT_EQ(d.movement->rotationSpeed, kRotationSpeed);
    EXPECT_FALSE(d.stick->enabled());
}

// On the 540 wide screen x = 400 lies in the right half and turns clockwise, 30 to 27, while x =
// 100 in the left half turns to 33. The exact middle, 270, counts as left. No pointer means no
// turn.
INSTANTIATE_TEST_SUITE_P(Pointer, PlayerMovementArrows,
                         ::testing::Values(ArrowCase{400.0f, 27.0f}, ArrowCase{100.0f, 33.0f},
                                           ArrowCase{270.0f, 33.0f}, ArrowCase{std::nullopt, 30.0f}));

TEST(PlayerMovement, AnySchemeOtherThanArrowsSteersByTheJoystick) {
    Drive d(270.0f);
    // The capital A matters: the scheme name is matched exactly. The pointer at 400 would turn 270
    // down to 267, so 273 shows the joystick steering.
    d.e->prefs().setString("SelectedController", "Arrows");
    d.step();
    d.point({0.7f, 0.7f});
    d.e->input().pressPointer({400.0f, 300.0f});
    d.step();
    EXPECT_NEAR(d.vehicle->rotation(), 273.0f, 1e-3f);
    EXPECT_TRUE(d.stick->enabled());
}

// --- the crash -----------------------------------------------------------------------------------

std::unique_ptr<engine::Engine> levelEngine() {
    return testsupport::makeEngine(
        {testsupport::fixtures() / "gameplay", testsupport::gameAssets(), testsupport::generatedAssets()});
}

engine::AudioSource* sourceOf(AudioManager& audio, const char* name) {
    for (const Sound& s : audio.sounds)
        if (s.name == name) return s.source.get();
    return nullptr;
}

/// The fixture level with the level music playing and an enemy tagged `tag` dropped on the vehicle.
struct Crash {
    std::unique_ptr<engine::Engine> e = levelEngine();
    engine::GameObject* vehicle = nullptr;
    engine::GameObject* ball = nullptr;
    engine::GameObject* panel = nullptr;
    AudioManager* audio = nullptr;

    // Puts the level in the state of a run under way: GameMusic paused and GameMusic2 playing,
    // whatever MusicEnabled says. Settings the level should load with have to be stored before
    // this call.
    void start() {
        e->loadSceneNow("Level");
        e->frame(0.001f); // first-frame set-up, no physics step yet
        vehicle = e->findWithTag("Player");
        ball = e->findWithTag("Circle");
        panel = e->findByPath("/Canvas/CrushPanel");
        audio = e->findComponent<AudioManager>();
        audio->Pause("GameMusic");
        audio->Play("GameMusic2");
        // A second collider, which the crash turns off too.
        vehicle->addComponent<engine::CircleCollider2D>()->offset = {0.0f, 3.0f};
    }
    // Only places the enemy; the contact comes with the next physics step. Several drops before
    // one frame therefore land in the same step. The trigger is a circle of radius 0.3 centred on
    // the vehicle plus the offset.
    void drop(const char* tag, engine::Vec2 offset = {}) {
        engine::GameObject* enemy = e->createObject("Enemy");
        enemy->setTag(tag);
        enemy->setPosition(vehicle->position() + engine::Vec3(offset));
        auto* trigger = enemy->addComponent<engine::CircleCollider2D>();
        trigger->isTrigger = true;
        trigger->radius = 0.3f;
    }
    void hit(const char* tag) {
        drop(tag);
        e->frame(0.02f);
    }
    std::string panelText() const {
        return e->findByPath("/Canvas/CrushPanel/Score")->getComponent<engine::Text>()->text;
    }
};

class PlayerMovementCrash : public ::testing::Test {
protected:
    // highScore is static and outlives the test's engine, so a leftover score would carry into
    // later tests.
    void TearDown() override { EnemyWaveController::highScore = 0; }
};

struct ScoreCase {
    const char* tag;
    int challenge;
    std::optional<int> storedBest;
    int score;
    const char* panelText;
    std::optional<int> bestAfter;
    const char* effectTag;
};

class PlayerMovementCrashScore : public ::testing::TestWithParam<ScoreCase> {
protected:
    void TearDown() override { EnemyWaveController::highScore = 0; }
};

TEST_P(PlayerMovementCrashScore, PanelReadsTheOldBestBeforeTheCrashStoresTheNewOne) {
    const ScoreCase& c = GetParam();
    Crash crash;
    crash.e->prefs().setInt("isChallange", c.challenge);
    if (c.storedBest) crash.e->prefs().setInt("highestScore", *c.storedBest);
    crash.start();
    // Set once the level is up, so nothing done during loading can change the score.
    EnemyWaveController::highScore = c.score;
    crash.hit(c.tag);

    EXPECT_TRUE(crash.panel->activeSelf());
    EXPECT_EQ(crash.panelText(), c.panelText);
    // has() tells a key that was never written from a stored 0.
    EXPECT_EQ(crash.e->prefs().has("highestScore"), c.bestAfter.has_value());
    if (c.bestAfter) {
        EXPECT_EQ(crash.e->prefs().getInt("highestScore", -1), *c.bestAfter);
    }
    engine::GameObject* effect = crash.e->findWithTag(c.effectTag);
    ASSERT_NE(effect, nullptr) << "no " << c.effectTag;
    EXPECT_EQ(effect->position(), crash.vehicle->position());
    EXPECT_EQ(effect->rotation(), 0.0f);
}

// With challenge 0, 15 beats 12 and is stored, while 15 against 15 is no new record. With
// challenge 1 the panel keeps its authored text; an Obstacle leaves the best at 12, but an
// EnemyRed still stores 15. A score of 0 with nothing stored writes no key.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlayerMovementCrashScore,
    ::testing::Values(ScoreCase{"Obstacle", 0, 12, 15, "New High Score\n15", 15, "CrushEffect"},
                      ScoreCase{"Obstacle", 0, 15, 15, "Score: 15\nHigh Score: 15", 15, "CrushEffect"},
                      ScoreCase{"Obstacle", 1, 12, 15, "authored score", 12, "CrushEffect"},
                      ScoreCase{"EnemyRed", 1, 12, 15, "authored score", 15, "CrushEffectRed"},
                      ScoreCase{"EnemyRed", 0, std::nullopt, 0, "Score: 0\nHigh Score: 0", std::nullopt,
                                "CrushEffectRed"}));

TEST_F(PlayerMovementCrash, HidesTheVehicleAndTurnsOffItsCollidersAndTheBallsFirst) {
    Crash crash;
    crash.start();
    crash.hit("Obstacle");
    EXPECT_FALSE(crash.vehicle->getComponent<engine::SpriteRenderer>()->enabled());
    for (auto* collider : crash.vehicle->getComponents<engine::Collider2D>())
        EXPECT_FALSE(collider->enabled());
    EXPECT_FALSE(crash.ball->getComponent<engine::Collider2D>()->enabled());
    EXPECT_NE(crash.e->findWithTag("Obstacle"), nullptr) << "the enemy stays";
    // The hidden vehicle drives on.
    engine::Vec3 where = crash.vehicle->position();
    crash.e->frame(0.02f);
    EXPECT_GT(crash.vehicle->position().y, where.y);
}

TEST_F(PlayerMovementCrash, TwoEnemiesTouchedInOneStepCrashTheVehicleOnce) {
    Crash crash;
    crash.e->prefs().setInt("highestScore", 3);
    crash.start();
    EnemyWaveController::highScore = 4;
    crash.drop("Obstacle", {0.2f, 0.0f});
    crash.drop("EnemyRed", {-0.2f, 0.0f});
    crash.e->frame(0.02f);
    // The best was 3, so the first crash writes this text and stores 4. A second one would find 4
    // against 4 and replace it with the Score and High Score form.
    EXPECT_EQ(crash.panelText(), "New High Score\n4");
    // Either enemy may be handled first, so both kinds of effect are counted together.
    EXPECT_EQ(
        crash.e->findAllWithTag("CrushEffect").size() + crash.e->findAllWithTag("CrushEffectRed").size(), 1u);
}

// An overlap alone is not a crash: the tag decides. Circle is the tag the ball carries.
TEST_F(PlayerMovementCrash, ContactWithAnythingElseChangesNothing) {
    Crash crash;
    crash.start();
    crash.hit("Circle");
    EXPECT_FALSE(crash.panel->activeSelf());
    EXPECT_TRUE(crash.vehicle->getComponent<engine::SpriteRenderer>()->enabled());
    EXPECT_TRUE(sourceOf(*crash.audio, "GameMusic2")->isPlaying());
}

struct SwitchCase {
    int soundEnabled;
    int musicEnabled;
};

class PlayerMovementCrashSound : public ::testing::TestWithParam<SwitchCase> {};

TEST_P(PlayerMovementCrashSound, CrashSoundBuzzAndMusicSwitchFollowTheirSettings) {
    Crash crash;
    crash.e->prefs().setInt("SoundEnabled", GetParam().soundEnabled);
    crash.e->prefs().setInt("MusicEnabled", GetParam().musicEnabled);
    crash.start();
    engine::AudioSource* level = sourceOf(*crash.audio, "GameMusic2");
    engine::AudioSource* menu = sourceOf(*crash.audio, "GameMusic");
    float levelVolume = level->volume;
    crash.hit("Obstacle");

    EXPECT_EQ(sourceOf(*crash.audio, "CrushSound")->isPlaying(), GetParam().soundEnabled == 1);
    // The crash is felt where the phone or a gamepad can buzz, and follows the sound switch too.
    EXPECT_EQ(crash.e->haptics().pulses(), GetParam().soundEnabled == 1 ? 1u : 0u);
    if (GetParam().soundEnabled == 1) {
        EXPECT_FLOAT_EQ(crash.e->haptics().seconds(), PlayerMovement::kCrashBuzzSeconds);
        EXPECT_FLOAT_EQ(crash.e->haptics().strength(), 1.0f);
    }
    bool music = GetParam().musicEnabled == 1;
    EXPECT_EQ(menu->isPlaying(), music);
    testsupport::runFrames(*crash.e, 60); // 1 s: half way through the fade-out
    if (music) {
        EXPECT_TRUE(level->isPlaying());
        EXPECT_LT(level->volume, levelVolume);
        EXPECT_GT(level->volume, 0.0f);
    }
    // 130 frames make about 2.2 s, which is past the 2 s fade-out but not half of the 5 s fade-in,
    // hence the limit of 0.5 below.
    testsupport::runFrames(*crash.e, 70); // past 2 s
    if (music) {
        EXPECT_FALSE(level->isPlaying());
        EXPECT_FLOAT_EQ(level->volume, 0.0f);
        EXPECT_TRUE(menu->isPlaying());
        EXPECT_GT(menu->volume, 0.0f);
        EXPECT_LT(menu->volume, 0.5f) << "still fading in over 5 s";
    } else {
        EXPECT_TRUE(level->isPlaying());
        EXPECT_FLOAT_EQ(level->volume, levelVolume);
        EXPECT_FALSE(menu->isPlaying());
    }
}

// Each switch is off once while the other is on. This shows that the sound switch governs the
// crash sound and the buzz, and the music switch the change of music.
INSTANTIATE_TEST_SUITE_P(Settings, PlayerMovementCrashSound,
                         ::testing::Values(SwitchCase{1, 1}, SwitchCase{0, 1}, SwitchCase{1, 0}));

} // namespace
