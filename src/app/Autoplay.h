#pragma once

#include "engine/core/Random.h"
#include "engine/core/Vec2.h"
#include "engine/scene/EngineSystem.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace engine {
class GameObject;
class Input;
} // namespace engine

namespace app {

/// Plays the endless mode by itself through the real input path (the joystick values a player would
/// give, the crash panel's restart button), for attract mode, soak tests and benchmarks. It circles
/// beside the enemies so the ball, swung outwards on its rope, sweeps through them; it looks a moment
/// ahead along its course and turns away from enemies, chasers and the arena's edge; it drives over
/// power-ups; after a crash it takes the continue every other time (and restarts when no continue
/// comes), else presses restart. In a challenge level it visits the enemy areas in the order of the
/// shortest tour, takes the time-up panel's continue as it takes the crash panel's, and after a won
/// level goes on to the next. In the main menu it taps the start button and then the endless one,
/// as a finger would. When play goes on too long with neither a smash nor a crash it stops playing
/// safe, so a long soak keeps exercising the game. Deterministic for a given seed.
class Autoplay : public engine::EngineSystem {
public:
    /// `takesContinues` false: after a crash it always restarts and never asks for the rewarded video.
    explicit Autoplay(std::uint32_t seed, bool takesContinues = true);
    void afterInput(engine::Engine& engine) override;
    void sceneLoaded(engine::Engine& engine) override;

    /// Whether it can drive a vehicle made from this template: one turned by the stick, not one that
    /// swings round a held finger.
    static bool canDrive(const engine::GameObject& vehicle);
    /// Lifts a finger it holds on the screen and lets go of the stick, so the player's own hands take
    /// over from the next frame.
    void letGo(engine::Input& input);

    /// The stick value given this frame ((0, 0) while there is nothing to drive).
    engine::Vec2 stick() const { return stick_; }
    /// Crashes seen so far.
    int crashes() const { return crashes_; }
    /// Restart buttons pressed so far.
    int restarts() const { return restarts_; }
    /// Continue buttons pressed so far (each plays the rewarded ad when one is ready).
    int continues() const { return continues_; }
    /// Challenge levels won so far.
    int levelsWon() const { return levelsWon_; }
    /// Taps given in the main menu so far.
    int menuTaps() const { return menuTaps_; }

private:
    /// A chaser as seen this frame: where it is and where it goes (world units, units per second).
    struct Mover {
        engine::Vec2 position;
        engine::Vec2 velocity;
    };
    /// The ways of driving the next moment that are tried out before one is chosen.
    enum class Course { Plan, Left, Right, Straight };
    /// How a course came out: how long it stays clear (seconds, the look-ahead when it never hits) and
    /// the least room it leaves (world units).
    struct Outcome {
        float clearFor = 0.0f;
        float room = 0.0f;
    };

    /// The main menu: a tap on the start button, then on the endless button, through the pointer.
    void startFromMenu(engine::Engine& engine);
    void scan(engine::Engine& engine);
    /// After a crash or a time-up: the continue on `panel` every other time, else its restart.
    void handleCrash(engine::Engine& engine, std::string_view panel);
    engine::Vec2 steer(engine::Engine& engine);
    /// The stick the course asks for at a given place and heading.
    engine::Vec2 stickFor(Course course, engine::Vec2 at, engine::Vec2 heading) const;
    /// Drives the course ahead in thought, step by step as the vehicle turns.
    Outcome tryOut(Course course) const;
    /// Where to go: a power-up, or a circle beside the enemies, or a circle away from the arena's middle.
    void chooseGoal();
    /// Looks for a circle beside the enemies in `anchors` (the nearest few of them) that sweeps many.
    void plan(const std::vector<engine::Vec2>& anchors);
    /// Notes where a wave appeared when the enemies grow in number.
    void trackWave();
    /// The last few of a wave are left: the next wave is about to appear where this one did.
    bool waveEnding() const;
    bool planStillGood() const;
    bool pathClear(engine::Vec2 to, float clearance) const;
    bool insideArena(engine::Vec2 p, float margin) const;

    // Challenge levels: the areas to visit, and the level's own end panels.
    /// An enemy area with enemies left, as the enemies themselves record it.
    struct Area {
        engine::Vec2 centre;
        float radius = 0.0f;
        std::vector<engine::Vec2> enemies;
    };
    /// Notes which area an enemy belongs to.
    void scanArea(const engine::GameObject& enemy, engine::Vec2 at);
    /// Picks the area to clear next: the first of the shortest tour through those left.
    void planRoute();
    /// Where to go in a challenge level: a circle beside the next area's enemies, or the way there.
    void chooseChallengeGoal();
    /// After the level's end: the next level once won, else as after a crash (the crash or the time-up
    /// panel).
    void handleChallengeEnd(engine::Engine& engine);

    /// How far the autoplay has given up playing safe because nothing happens: a last enemy its sweeps
    /// keep missing, or a wave packed too tight for any safe circle, would otherwise be circled for ever.
    enum class Stall { None, Charge, Ram };
    /// Notes a smash (fewer enemies), a new wave or a crash as progress, and how long ago the last was.
    void trackProgress(engine::Engine& engine);
    /// Charging: the goal is the nearest enemy, passed so close that the swerve at the last moment
    /// swings the ball into it. False when there is no enemy.
    bool chargeGoal();
    /// Ramming: straight at the nearest enemy, crash or smash, whatever stands in the way.
    engine::Vec2 ramStick() const;

    engine::Random random_;
    bool takesContinues_ = true;

    // What the last scan found.
    engine::GameObject* vehicle_ = nullptr;
    bool crashed_ = false;
    engine::Vec2 position_;
    engine::Vec2 heading_;
    /// Units per second, and the full turning rate in degrees per second.
    float speed_ = 5.0f;
    float turnRate_ = 200.0f;
    std::vector<engine::Vec2> enemies_;
    /// The enemies the vehicle could reach within the look-ahead.
    std::vector<engine::Vec2> near_;
    std::vector<Mover> chasers_;
    std::vector<engine::Vec2> powerups_;
    /// Scratch for the circle search, kept so steady play allocates nothing.
    std::vector<std::size_t> order_;
    engine::Vec2 arenaCentre_;
    float arenaRadius_ = 0.0f;

    // The goal: drive to `target_` when `toPoint_`, else go round `centre_` so that the ball swings
    // through the enemies about the sweep radius from it.
    bool toPoint_ = false;
    engine::Vec2 target_;
    bool planned_ = false;
    engine::Vec2 centre_;
    bool counterClockwise_ = true;
    float planAge_ = 0.0f;
    // Where the current wave appeared (the next one appears there too, a little larger), and how many
    // it had.
    engine::Vec2 waveCentre_;
    float waveRadius_ = 0.0f;
    std::size_t waveSize_ = 0;
    std::size_t lastCount_ = 0;
    /// The side last turned to out of danger: +1 left, -1 right, 0 none.
    int evadeSide_ = 0;

    // Progress: the enemy count and crashes last seen to change, and when (game seconds; below 0:
    // not yet this scene).
    std::size_t progressEnemies_ = 0;
    int progressCrashes_ = 0;
    double progressTime_ = -1.0;
    Stall stall_ = Stall::None;

    double crashTime_ = -1.0;
    bool restartPressed_ = false;
    /// When the continue button was pressed for this crash (game seconds), or below 0.
    double continueTime_ = -1.0;
    int crashes_ = 0;
    int restarts_ = 0;
    int continues_ = 0;
    engine::Vec2 stick_;

    /// Whether the scene is a challenge level (it has a level controller).
    bool challenge_ = false;
    std::vector<Area> areas_;
    /// The area being cleared (its centre), while `routed_`.
    engine::Vec2 routeTarget_;
    bool routed_ = false;
    /// How many areas had enemies left when the route was chosen.
    std::size_t routedAreas_ = 0;
    bool nextPressed_ = false;
    int levelsWon_ = 0;
    // The menu: when this scene began (real seconds), when the last tap was, and whether the finger is
    // still down from it.
    double sceneStart_ = -1.0;
    double lastTap_ = -1.0;
    bool fingerDown_ = false;
    /// Whether the last tap was on the endless button.
    bool lastTapStarted_ = false;
    int menuTaps_ = 0;
};

} // namespace app
