#include "game/gameplay/Player.h"
#include "engine/core/Log.h"
#include "engine/physics/HingeJoint2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/Camera.h"
#include "engine/render/Display.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/Engine.h"
#include "engine/ui/Joystick.h"
#include "support/Shot.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>

using namespace game;

namespace {

using engine::Vec2;

constexpr float kFrame = 1.0f / 60.0f;

// --- the angle limits, worked out by hand from the heading and where the hinge point lies ----------------

struct LimitsCase {
    const char* what;
    float heading;
    Vec2 fromPivot; // the hinge point seen from the pivot
    float upper, lower;
};

class PlayerLimits : public ::testing::TestWithParam<LimitsCase> {};

TEST_P(PlayerLimits, FollowTheTableRowForTheHeadingAndTheSideOfThePivot) {
    const LimitsCase& c = GetParam();
    engine::JointAngleLimits2D limits = Player::AngleLimits(c.heading, 1.0f, c.fromPivot);
    EXPECT_NEAR(limits.max, c.upper, 1e-4f) << c.what;
    EXPECT_NEAR(limits.min, c.lower, 1e-4f) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, PlayerLimits,
    ::testing::Values(
        // The vehicle at the origin heading up, hinge point (0, 0.3), the pivot at (2, 0.3) / (-2, 0.3).
        LimitsCase{"pivot on the right: first row", 0.0f, {-2.0f, 0.0f}, 0.0f, -1.0f},
        LimitsCase{"pivot on the left: second row, lower above upper", 0.0f, {2.0f, 0.0f}, 0.0f, 1.0f},
        LimitsCase{"pivot straight ahead: x = 0 is the second row", 0.0f, {0.0f, -2.0f}, 90.0f, 1.0f},
        LimitsCase{"pivot ahead on the right: lower above upper", 0.0f, {-2.0f, -2.0f}, -45.0f, -1.0f},
        // Each boundary heading opens the next range: the pivot on the vehicle's right each time.
        LimitsCase{"heading 90 (left), pivot above", 90.0f, {0.0f, -2.0f}, -90.0f, -91.0f},
        LimitsCase{"heading 180 (down), pivot to the west", 180.0f, {2.0f, 0.0f}, 180.0f, 179.0f},
        LimitsCase{"heading 270 (right), pivot below", 270.0f, {0.0f, 2.0f}, 90.0f, 89.0f},
        LimitsCase{
            "heading 180, pivot to the east: the range's second row", 180.0f, {-2.0f, 0.0f}, 180.0f, 181.0f}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

// --- the real component, in a level with the pivot, the Helicopter spawned by the level manager ----------

struct Swing {
    std::unique_ptr<engine::Engine> e;
    engine::GameObject* vehicle = nullptr;
    engine::Rigidbody2D* body = nullptr;
    Player* player = nullptr;
    engine::GameObject* pivot = nullptr;
    engine::GameObject* hook = nullptr;

    explicit Swing(const char* scene = "Swing", float heading = 0.0f) {
        e = testsupport::makeEngine({testsupport::fixtures() / "gameplay", testsupport::gameAssets(),
                                     testsupport::generatedAssets()});
        e->prefs().setString("selectedVehicle", "Helicopter");
        // The user interface routing, so a touch on the joystick reaches it as a player's would.
        e->addSystem(engine::Display::create(true, 540, 960));
        e->loadSceneNow(scene);
        vehicle = e->findWithTag("Player");
        vehicle->setRotation(heading);
        body = vehicle->getComponent<engine::Rigidbody2D>();
        player = vehicle->getComponent<Player>();
        pivot = e->findByPath("/Pivot");
        hook = e->findByPath("/Pivot/Hook");
        frame();
    }
    void frame() {
        e->input().beginFrame();
        e->frame(kFrame);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            frame();
    }
    /// The pixel that shows a world point.
    Vec2 pixelOf(Vec2 world) const {
        return engine::Camera::main(*e)->worldToScreen({world.x, world.y, 0.0f});
    }
    void down(Vec2 pixel) {
        e->input().beginFrame();
        e->input().pressPointer(pixel);
        e->frame(kFrame);
    }
    void up() {
        e->input().beginFrame();
        e->input().releasePointer();
        e->frame(kFrame);
    }
    Vec2 hingePoint() const { return vehicle->transformPoint({0.0f, player->anchorY, 0.0f}).xy(); }
    engine::HingeJoint2D* hinge() const { return vehicle->getComponent<engine::HingeJoint2D>(); }
    bool markerShown() const { return pivot->getComponent<engine::SpriteRenderer>()->enabled(); }
};

/// The signed turn from `from` to `to`, degrees in (-180, 180].
float turnBetween(float from, float to) {
    float d = std::fmod(to - from, 360.0f);
    if (d <= -180.0f) d += 360.0f;
    if (d > 180.0f) d -= 360.0f;
    return d;
}

TEST(Player, WithNoTouchTheVehicleGoesStraightUpAtItsSpeedAndNothingIsHinged) {
    Swing s;
    s.frames(30);
    EXPECT_NEAR(s.body->velocity().x, 0.0f, 1e-4f);
    EXPECT_NEAR(s.body->velocity().y, s.player->speed, 1e-4f);
    EXPECT_FLOAT_EQ(s.vehicle->rotation(), 0.0f);
    EXPECT_TRUE(s.player->reachedFullSpeed);
    EXPECT_EQ(s.hinge(), nullptr);
    EXPECT_FALSE(s.markerShown()) << "before the first touch the scene's hidden marker stays hidden";
}

struct SwingCase {
    const char* what;
    float heading;
    Vec2 pivotFromVehicle;
    /// +1 when the swing turns the vehicle counter-clockwise, -1 clockwise.
    float turnSign;
};

class PlayerSwing : public ::testing::TestWithParam<SwingCase> {};

TEST_P(PlayerSwing, HoldingSwingsTheVehicleRoundThePivotWithItsOrientationHeldAndLettingGoFreesIt) {
    const SwingCase& c = GetParam();
    Swing s("Swing", c.heading);
    Vec2 start = s.vehicle->position().xy();
    s.down(s.pixelOf(start + c.pivotFromVehicle));

    // The touch moves the pivot under the finger and shows it; the hinge waits for the next physics step.
    Vec2 pivotAt = s.pivot->position().xy();
    EXPECT_NEAR(pivotAt.x, (start + c.pivotFromVehicle).x, 0.05f) << c.what;
    EXPECT_NEAR(pivotAt.y, (start + c.pivotFromVehicle).y, 0.05f) << c.what;
    EXPECT_TRUE(s.markerShown()) << c.what;
    ASSERT_NE(s.hinge(), nullptr) << c.what;
    EXPECT_FALSE(s.player->reachedFullSpeed);
    const engine::JointAngleLimits2D limits = s.hinge()->limits;
    const float radius = (s.hingePoint() - pivotAt).length();
    const float heading0 = s.vehicle->rotation();

    float turned = 0.0f, previous = heading0;
    for (int i = 0; i < 90; ++i) {
        s.frame();
        float now = s.vehicle->rotation();
        turned += turnBetween(previous, now);
        previous = now;
        // Hinged: the hinge point stays on its circle round the pivot ...
        ASSERT_NEAR((s.hingePoint() - pivotAt).length(), radius, 0.05f) << c.what << ", frame " << i;
    }
    // ... the vehicle has gone a good way round, the way the side of the pivot says ...
    EXPECT_GT(turned * c.turnSign, 90.0f) << c.what;
    // ... and the joint angle (the hook's turn less the vehicle's) stays in the limits' range, give or take
    // the physics' slop.
    float low = std::min(limits.min, limits.max), high = std::max(limits.min, limits.max);
    float angle = s.hinge()->jointAngle();
    EXPECT_GE(angle, low - 3.0f) << c.what;
    EXPECT_LE(angle, high + 3.0f) << c.what;
    EXPECT_TRUE(s.markerShown());

    s.up();
    float released = s.vehicle->rotation();
    EXPECT_EQ(s.hinge(), nullptr) << "removed at the end of the touch-up frame";
    EXPECT_FALSE(s.markerShown());
    EXPECT_TRUE(s.player->reachedFullSpeed);
    EXPECT_FLOAT_EQ(s.hook->rotation(), 0.0f) << "every swing starts with an unturned hook";
    EXPECT_FLOAT_EQ(s.body->angularVelocity(), 0.0f);

    // Free again: it flies straight on in the heading the swing left it in, at full speed.
    s.frames(20);
    EXPECT_NEAR(turnBetween(released, s.vehicle->rotation()), 0.0f, 0.01f) << c.what;
    EXPECT_NEAR(s.body->velocity().length(), s.player->speed, 1e-3f) << c.what;
    EXPECT_NEAR(Vec2::angle(s.body->velocity(), s.vehicle->up()), 0.0f, 0.1f) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Sides, PlayerSwing,
    ::testing::Values(SwingCase{"heading 0, pivot on the right", 0.0f, {3.0f, -0.5f}, -1.0f},
                      SwingCase{"heading 0, pivot on the left", 0.0f, {-3.0f, 0.3f}, 1.0f},
                      SwingCase{
                          "heading 0, pivot ahead right (lower above upper)", 0.0f, {2.0f, 2.35f}, -1.0f},
                      SwingCase{"heading 90, pivot on the right", 90.0f, {0.3f, 3.0f}, -1.0f},
                      SwingCase{"heading 180, pivot on the right", 180.0f, {-3.0f, -0.3f}, -1.0f},
                      SwingCase{"heading 180, pivot on the left", 180.0f, {3.0f, -0.3f}, 1.0f},
                      SwingCase{"heading 200, pivot on the left", 200.0f, {2.0f, -1.0f}, 1.0f},
                      SwingCase{"heading 270, pivot on the right", 270.0f, {0.3f, -3.0f}, -1.0f}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST(Player, ATouchDownAndUpInOneFrameEndsThatFrameFree) {
    Swing s;
    s.frames(5);
    Vec2 before = s.body->velocity();
    s.e->input().beginFrame();
    s.e->input().pressPointer(s.pixelOf(s.vehicle->position().xy() + Vec2{3.0f, 0.0f}));
    s.e->input().releasePointer();
    s.e->frame(kFrame);
    EXPECT_EQ(s.hinge(), nullptr) << "added, configured and destroyed within the frame";
    EXPECT_FALSE(s.markerShown());
    EXPECT_TRUE(s.player->reachedFullSpeed);
    s.frames(10);
    EXPECT_FLOAT_EQ(s.vehicle->rotation(), 0.0f) << "never hinged, never turned";
    EXPECT_NEAR(s.body->velocity().y, before.y, 1e-4f);
}

// Hinged to a spot straight ahead the vehicle cannot go round it at all and would stand still for as
// long as the finger stays down: the swing ends and the vehicle drives on. Just off that line it swings.
TEST(Player, ASwingThatCannotGetUnderWayEndsAndTheVehicleDrivesOn) {
    for (float off : {0.0f, 0.5f}) {
        SCOPED_TRACE(off);
        Swing s;
        s.frames(5);
        Vec2 from = s.vehicle->position().xy();
        s.down(s.pixelOf(from + Vec2{off, 3.0f}));
        s.frames(30);
        EXPECT_EQ(s.player->reachedFullSpeed, off == 0.0f) << "ended only where it could not move";
        EXPECT_GT((s.vehicle->position().xy() - from).length(), 1.0f);
    }
}

TEST(Player, TheJoystickIsHiddenAndATouchWhereItWasIsATouchDown) {
    Swing s;
    s.frame(); // a physics step
    engine::GameObject* joystick = s.e->findByPath("/Canvas/Joystick");
    EXPECT_FALSE(joystick->activeSelf()) << "a vehicle that swings round a touch has no use for the joystick";
    // The joystick sat in the bottom-left corner: 420 reference pixels, 210 of these 540.
    s.down({105.0f, 855.0f});
    ASSERT_NE(s.hinge(), nullptr);
    EXPECT_TRUE(s.markerShown());
    s.frames(30);
    EXPECT_FLOAT_EQ(joystick->getComponent<engine::Joystick>()->horizontal(), 0.0f);
    EXPECT_NE(s.vehicle->rotation(), 0.0f) << "the swing turns it";
}

TEST(Player, WithoutAPivotInTheSceneItSaysSoAndTheVehicleSteersByTheJoystick) {
    engine::LogCapture log;
    Swing s("Level"); // a level without the pivot
    EXPECT_TRUE(log.contains("scene \"Level\": no object tagged \"Pivot\""))
        << testing::PrintToString(log.warnings());
    EXPECT_FALSE(s.player->enabled());
    s.down(s.pixelOf(s.vehicle->position().xy() + Vec2{3.0f, 0.0f}));
    EXPECT_EQ(s.hinge(), nullptr);
    s.up();
    auto* joystick = s.e->findWithTag("Joystick")->getComponent<engine::Joystick>();
    joystick->setDrag(true, {-1.0f, 0.0f});
    s.frames(30);
    EXPECT_GT(s.vehicle->rotation(), 10.0f) << "turned left towards the stick";
}

const nlohmann::json& fieldsOf(const nlohmann::json& dump, const std::string& tag, const std::string& type) {
    for (const auto& o : dump["objects"])
        if (o["tag"] == tag)
            for (const auto& c : o["components"])
                if (c["type"] == type) return c;
    throw std::runtime_error("no " + type + " on " + tag);
}

TEST(PlayerInTheGame, TheHelicopterSwingsRoundAHeldTouchInTheArenaAndFliesOnWhenLetGo) {
    testsupport::TempDir dir;
    std::string prefs = (dir.path() / "prefs.sqlite3").string();
    engine::Prefs::open(prefs)->setString("selectedVehicle", "Helicopter");
    auto held = dir.path() / "held.json";
    auto after = dir.path() / "after.json";
    // The camera keeps the vehicle in the middle of the 540 x 960 view, 40 pixels to a world unit: hold
    // a finger 3 units to its right for a second and a half.
    auto script = dir.write("swing.txt", "10 down 390 480\n99 dump " + held.string() + "\n100 up\n101 dump " +
                                             after.string() + "\n");
    ASSERT_EQ(testsupport::runGame({"--headless", "--scene", "Level Main", "--frames", "101", "--prefs",
                                    prefs, "--script", script.string()}),
              0);

    nlohmann::json mid = nlohmann::json::parse(testsupport::readFile(held));
    nlohmann::json end = nlohmann::json::parse(testsupport::readFile(after));
    const auto& swinging = fieldsOf(mid, "Player", "Player")["fields"];
    EXPECT_FALSE(swinging["reachedFullSpeed"].get<bool>());
    EXPECT_EQ(swinging["hingeJoint2D"], "/Helicopter");
    EXPECT_TRUE(fieldsOf(mid, "Pivot", "SpriteRenderer")["enabled"].get<bool>()) << "the marker shows";
    // Turned clockwise (the pivot is on its right) a good way round from straight up.
    float heading = swinging["playerRotationInDegrees"];
    EXPECT_GT(heading, 180.0f);
    EXPECT_LT(heading, 300.0f);

    const auto& free = fieldsOf(end, "Player", "Player")["fields"];
    EXPECT_TRUE(free["reachedFullSpeed"].get<bool>());
    EXPECT_TRUE(free["hingeJoint2D"].is_null());
    EXPECT_FALSE(fieldsOf(end, "Pivot", "SpriteRenderer")["enabled"].get<bool>());
}

/// The Helicopter in the endless arena through the real program, seed 3, played by `script`: the dumps
/// and screenshots it names are written into `dir`.
void playHelicopter(const testsupport::TempDir& dir, const std::string& script, int frames,
                    const std::string& size = "540x960") {
    std::string prefs = (dir.path() / "prefs.sqlite3").string();
    engine::Prefs::open(prefs)->setString("selectedVehicle", "Helicopter");
    auto file = dir.write("run.txt", script);
    ASSERT_EQ(testsupport::runGame({"--headless", "--scene", "Level Main", "--seed", "3", "--frames",
                                    std::to_string(frames), "--size", size, "--prefs", prefs, "--script",
                                    file.string()}),
              0);
}

const nlohmann::json& objectTagged(const nlohmann::json& dump, const std::string& tag) {
    for (const auto& o : dump["objects"])
        if (o["tag"] == tag) return o;
    throw std::runtime_error("no object tagged " + tag);
}

Vec2 placeOf(const nlohmann::json& dump, const std::string& tag) {
    const auto& p = objectTagged(dump, tag)["position"];
    return {p[0].get<float>(), p[1].get<float>()};
}

bool crashPanelShown(const nlohmann::json& dump) {
    for (const auto& o : dump["objects"])
        if (o["path"] == "/Canvas/CrashPanel") return o["activeInHierarchy"].get<bool>();
    return false;
}

// Flown straight up from the start with no hand on it, the Helicopter meets the arena's edge (radius 21
// round the origin) after six seconds and runs along it. Five holds of two seconds follow, wherever the
// finger lands: each one moves it on, none leaves it held against the edge for a chaser to take. A spot
// beyond the edge makes a swing the edge blocks: within a second it ends with the finger still down
// (the spot stays marked while held), and the vehicle runs on along the edge.
TEST(PlayerInTheGame, AtTheArenasEdgeEveryHoldMovesTheHelicopterOnAndABlockedSwingEnds) {
    testsupport::TempDir dir;
    // Pixels on the 540 x 960 view, where the camera holds the vehicle in the middle at 40 pixels a
    // unit: beyond the edge, inward behind it, left, right and far ahead.
    const Vec2 holds[] = {{311, 367}, {216, 630}, {100, 480}, {440, 480}, {270, 200}};
    auto at = [&](const std::string& name) { return (dir.path() / (name + ".json")).string(); };
    std::string s = "400 dump " + at("edge") + "\n";
    int f = 400;
    for (int i = 0; i < 5; ++i, f += 130) {
        s += std::to_string(f) + " down " + std::to_string(holds[i].x) + " " + std::to_string(holds[i].y) +
             "\n";
        s += std::to_string(f + 60) + " dump " + at("mid" + std::to_string(i)) + "\n";
        s += std::to_string(f + 120) + " up\n" + std::to_string(f + 121) + " dump " +
             at("end" + std::to_string(i)) + "\n";
    }
    playHelicopter(dir, s, f);
    auto dump = [&](const std::string& name) {
        return nlohmann::json::parse(testsupport::readFile(at(name)));
    };

    nlohmann::json edge = dump("edge");
    ASSERT_GT(placeOf(edge, "Player").length(), 19.5f) << "at the edge when the holds begin";
    Vec2 from = placeOf(edge, "Player");
    float nearestMiddle = 99.0f;
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE("hold " + std::to_string(i));
        nlohmann::json end = dump("end" + std::to_string(i));
        Vec2 to = placeOf(end, "Player");
        EXPECT_GT((to - from).length(), 4.0f) << "two seconds of a hold move it on";
        EXPECT_FALSE(crashPanelShown(end));
        nearestMiddle = std::min(nearestMiddle, to.length());
        from = to;
    }
    EXPECT_LT(nearestMiddle, 14.0f) << "a swing took it well back into the arena";

    nlohmann::json blocked = dump("mid0");
    EXPECT_GT(placeOf(blocked, "Pivot").length(), 21.0f) << "the first pivot lies beyond the edge";
    EXPECT_TRUE(fieldsOf(blocked, "Player", "Player")["fields"]["reachedFullSpeed"].get<bool>())
        << "the swing the edge blocked has ended, the finger still down";
    EXPECT_TRUE(fieldsOf(blocked, "Pivot", "SpriteRenderer")["enabled"].get<bool>());
    EXPECT_FALSE(fieldsOf(dump("end0"), "Pivot", "SpriteRenderer")["enabled"].get<bool>()) << "lifted";
}

// Where a player points to get away from the edge: a spot ahead and inside, four units off. A swing
// round it would first run further out, into the edge, which ends it; the vehicle runs on along the
// edge with the spot still marked, and once it is abreast of the spot swings round it into the arena.
TEST(PlayerInTheGame, ASpotAheadAndInsideIsSwungRoundOnceTheVehicleComesAbreast) {
    testsupport::TempDir dir;
    auto at = [&](const std::string& name) { return (dir.path() / (name + ".json")).string(); };
    // At frame 430 the vehicle runs left along the top of the arena: the spot is down and to the left.
    playHelicopter(
        dir, "430 down 157 593\n475 dump " + at("ended") + "\n560 dump " + at("round") + "\n560 up\n", 561);
    nlohmann::json ended = nlohmann::json::parse(testsupport::readFile(at("ended")));
    EXPECT_TRUE(fieldsOf(ended, "Player", "Player")["fields"]["reachedFullSpeed"].get<bool>());
    EXPECT_TRUE(fieldsOf(ended, "Pivot", "SpriteRenderer")["enabled"].get<bool>()) << "still held";
    EXPECT_GT(placeOf(ended, "Player").length(), 19.5f) << "along the edge";
    nlohmann::json round = nlohmann::json::parse(testsupport::readFile(at("round")));
    EXPECT_FALSE(fieldsOf(round, "Player", "Player")["fields"]["reachedFullSpeed"].get<bool>());
    EXPECT_LT(placeOf(round, "Player").length(), 16.0f) << "swung round the spot into the arena";
    EXPECT_LT((placeOf(round, "Player") - placeOf(round, "Pivot")).length(), 4.5f);
}

// A desktop player without a mouse: the arrow keys and a gamepad's stick turn the Helicopter towards
// where they point, as they turn the driving vehicles; a held pivot still has it alone.
TEST(PlayerInTheGame, ArrowKeysAndAGamepadTurnTheHelicopterBetweenSwings) {
    testsupport::TempDir dir;
    auto at = [&](const std::string& name) { return (dir.path() / (name + ".json")).string(); };
    playHelicopter(dir,
                   "10 key Left down\n70 dump " + at("left") +
                       "\n70 key Left up\n70 joystick 0 1\n130 dump " + at("pad") +
                       "\n130 joystick 0 0\n140 down 390 480\n140 joystick -1 0\n170 dump " + at("held") +
                       "\n",
                   171);
    auto heading = [&](const std::string& name) {
        return objectTagged(nlohmann::json::parse(testsupport::readFile(at(name))), "Player")["rotation"]
            .get<float>();
    };
    EXPECT_NEAR(heading("left"), 90.0f, 2.0f) << "Left turned it from straight up to face left";
    EXPECT_NEAR(turnBetween(0.0f, heading("pad")), 0.0f, 2.0f) << "the stick held up turned it back";
    // Hinged to a pivot on its right it turns clockwise, whatever the stick says.
    EXPECT_LT(turnBetween(0.0f, heading("held")), -20.0f);
}

// The marker of a held pivot is a ring wider than the vehicle, white on the arena's green.
TEST(PlayerInTheGame, ThePivotMarkerIsPlainlySeenWhileHeld) {
    testsupport::TempDir dir;
    auto shot = (dir.path() / "held.png").string();
    auto state = (dir.path() / "held.json").string();
    playHelicopter(dir, "10 down 390 480\n40 dump " + state + "\n40 screenshot " + shot + "\n", 41);
    nlohmann::json d = nlohmann::json::parse(testsupport::readFile(state));
    ASSERT_TRUE(fieldsOf(d, "Pivot", "SpriteRenderer")["enabled"].get<bool>());
    // The camera sits on the vehicle; 40 pixels a unit on the 540 x 960 view.
    Vec2 camera = placeOf(d, "MainCamera");
    Vec2 pivot = placeOf(d, "Pivot");
    int cx = static_cast<int>(270.0f + (pivot.x - camera.x) * 40.0f);
    int cy = static_cast<int>(480.0f - (pivot.y - camera.y) * 40.0f);
    testsupport::Shot png(shot);
    ASSERT_TRUE(png.ok());
    int white = 0, left = cx, right = cx;
    for (int y = cy - 60; y <= cy + 60; ++y)
        for (int x = cx - 60; x <= cx + 60; ++x) {
            if (x < 0 || y < 0 || x >= png.w() || y >= png.h()) continue;
            SDL_Color c = png.at(x, y);
            if (c.r < 200 || c.g < 200 || c.b < 200) continue;
            ++white;
            left = std::min(left, x);
            right = std::max(right, x);
        }
    EXPECT_GE(right - left, 50) << "wider than the vehicle (40 pixels)";
    EXPECT_GE(white, 400) << "a bold ring, not a hairline";
}

} // namespace
