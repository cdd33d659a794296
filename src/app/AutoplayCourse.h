#pragma once

#include "engine/core/Vec2.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace engine {
class Engine;
class GameObject;
class Random;
} // namespace engine

namespace game {
class Enemy;
}

namespace app {

/// The course simulator the autoplay's pilots share. Each frame it looks at the level (the vehicle, the
/// enemies, the chasers and where they go, the power-ups, the arena's edge); a pilot then sets the goal,
/// a point to drive to or a circle to go round, and the simulator turns it into the stick. Before it
/// follows the goal it drives the next moment ahead in thought, step by step as the vehicle turns, and
/// when that runs into an enemy, a chaser or the edge it takes whichever way stays clear longest. It
/// also finds the circles from which the ball, swung outwards on its rope, sweeps through many enemies,
/// and gives up playing safe when play goes on too long with neither a smash nor a crash.
///
/// World units and seconds throughout; headings are unit vectors.
class AutoplayCourse {
public:
    /// How far the autoplay has given up playing safe because nothing happens: a last enemy its sweeps
    /// keep missing, or a wave packed too tight for any safe circle, would otherwise be circled for ever.
    enum class Stall { None, Charge, Ram };

    /// Forgets the circle, the side last evaded to and the progress: a new scene.
    void sceneLoaded();
    /// What the level holds this frame.
    void look(engine::Engine& engine);

    /// The live vehicle (the first object tagged "Player"), or null (a menu).
    const engine::GameObject* vehicle() const { return vehicle_; }
    /// Whether the vehicle is hidden: the run has ended (a crash, the time up or the level won).
    bool crashed() const { return crashed_; }
    /// Whether the scene is a challenge level (it has a level controller).
    bool challenge() const { return challenge_; }
    engine::Vec2 position() const { return position_; }
    engine::Vec2 heading() const { return heading_; }
    /// Every enemy ("Obstacle"), in hierarchy order.
    const std::vector<engine::Vec2>& enemies() const { return enemies_; }
    /// The enemy component of each of `enemies()`, null where an enemy has none.
    const std::vector<const game::Enemy*>& enemyComponents() const { return enemyComponents_; }
    /// The power-ups still to be collected.
    const std::vector<engine::Vec2>& powerups() const { return powerups_; }
    /// Whether the level has an edge round it (else the arena is unbounded), its middle and mean radius.
    bool walled() const { return arenaRadius_ > 0.0f; }
    engine::Vec2 arenaCentre() const { return arenaCentre_; }
    float arenaRadius() const { return arenaRadius_; }
    /// Whether `p` lies more than `margin` inside the edge (always, without one).
    bool insideArena(engine::Vec2 p, float margin) const;
    /// Whether the straight way to `to` passes no enemy closer than `clearance`.
    bool pathClear(engine::Vec2 to, float clearance) const;

    /// A frame on the road: the circle ages by the frame's game time, and a smash (fewer enemies), a
    /// new wave or a crash (`crashes` changed) counts as progress; how long ago the last was says how
    /// far to give up playing safe.
    void onTheRoad(engine::Engine& engine, int crashes);
    Stall stall() const { return stall_; }

    // The goal, set by a pilot every frame.
    /// Drives straight at `point`.
    void driveTo(engine::Vec2 point);
    /// Goes round `centre` the way the vehicle already turns, so that it joins the circle without a loop.
    void goRound(engine::Vec2 centre);
    /// Circles to the left where it is, as tight as it turns.
    void turnOnTheSpot();
    /// Goes round a circle beside the enemies in `anchors` (the nearest few of them) that sweeps many:
    /// the one found before while it still sweeps some, else a new one. With `awayFrom`, only circles
    /// further from that point than their enemy is, so the vehicle keeps out of the way of what comes
    /// there. False when there is no safe circle, so another goal is wanted; a search that found none
    /// is not repeated for a moment.
    bool sweep(const std::vector<engine::Vec2>& anchors, engine::Random& random,
               std::optional<engine::Vec2> awayFrom);
    /// Charging: the goal is the nearest enemy, passed so close that the swerve at the last moment swings
    /// the ball into it. False when there is no enemy.
    bool charge();
    /// Drops the circle: the next sweep searches afresh.
    void forgetPlan() { planned_ = false; }

    /// The stick for the goal this frame, or for the way out of what it runs into.
    engine::Vec2 steer();
    /// Whether play has stalled so long that the vehicle rams the nearest enemy: crash or smash,
    /// whatever stands in the way.
    bool ramming() const { return stall_ == Stall::Ram && !enemies_.empty(); }
    engine::Vec2 ramStick() const;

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

    /// The stick the course asks for at a given place and heading.
    engine::Vec2 stickFor(Course course, engine::Vec2 at, engine::Vec2 heading) const;
    /// Drives the course ahead in thought, step by step as the vehicle turns.
    Outcome tryOut(Course course) const;
    bool planStillGood() const;
    void plan(const std::vector<engine::Vec2>& anchors, engine::Random& random,
              std::optional<engine::Vec2> awayFrom);
    engine::Vec2 nearestEnemy() const;

    // What the last look found.
    engine::GameObject* vehicle_ = nullptr;
    bool crashed_ = false;
    bool challenge_ = false;
    engine::Vec2 position_;
    engine::Vec2 heading_;
    /// Units per second, and the full turning rate in degrees per second (kept from the last vehicle
    /// seen).
    float speed_ = 5.0f;
    float turnRate_ = 200.0f;
    std::vector<engine::Vec2> enemies_;
    std::vector<const game::Enemy*> enemyComponents_;
    /// The enemies the vehicle could reach within the look-ahead.
    std::vector<engine::Vec2> near_;
    std::vector<Mover> chasers_;
    std::vector<engine::Vec2> powerups_;
    /// Scratch for the circle search, kept so steady play allocates nothing.
    std::vector<std::size_t> order_;
    engine::Vec2 arenaCentre_;
    float arenaRadius_ = 0.0f;

    // The goal: drive to `target_` when `toPoint_`, else go round `centre_` so that the ball swings
    // through the enemies about the sweep radius from it (a found circle while `planned_`).
    bool toPoint_ = false;
    engine::Vec2 target_;
    bool planned_ = false;
    engine::Vec2 centre_;
    bool counterClockwise_ = true;
    float planAge_ = 0.0f;
    /// The side last turned to out of danger: +1 left, -1 right, 0 none.
    int evadeSide_ = 0;

    // Progress: the enemy count and crashes last seen to change, and when (game seconds; below 0:
    // not yet this scene).
    std::size_t progressEnemies_ = 0;
    int progressCrashes_ = 0;
    double progressTime_ = -1.0;
    Stall stall_ = Stall::None;
};

} // namespace app
