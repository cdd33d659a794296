#include "app/AutoplayCourse.h"

#include "engine/core/Random.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/EdgeCollider2D.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/Engine.h"
#include "game/enemies/Enemy.h"
#include "game/modes/EnemyController.h"
#include "game/enemies/EnemyRed.h"
#include "game/enemies/EnlargePowerup.h"
#include "game/enemies/SnowPowerup.h"
#include "game/gameplay/PlayerMovement.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace app {

namespace {

using engine::Vec2;

/// The radius the vehicle circles at (world units); its tightest turn is about 1.4, and the controller
/// settles a little outside what it asks for.
constexpr float kOrbitRadius = 1.6f;
/// How far from the circle's centre the ball swings on its rope (world units): measured, it swings
/// between about 3 and 5, mostly near 5.
constexpr float kSweepRadius = 5.0f;
/// Half the width of the ring counted as swept (world units).
constexpr float kSweepHalfWidth = 0.8f;
/// No enemy may be closer than this to the circle's centre, or the vehicle would drive into it.
constexpr float kOrbitClearance = kOrbitRadius + 1.0f;
/// After this long without a smash or a crash (game seconds) the autoplay charges the nearest enemy,
/// and after the second span it rams it; a soak counts a minute without either as stalled.
constexpr double kChargeAfter = 15.0;
constexpr double kRamAfter = 30.0;
/// Ramming starts its last turn no closer than this (world units), well outside the turning circle.
constexpr float kRamRunUp = 4.0f;
/// How far ahead a course is driven in thought (seconds), and in steps of what (the physics step).
constexpr float kLookAhead = 0.8f;
constexpr float kStep = 0.02f;
/// Centre distances at which the vehicle touches an enemy / a chaser, and the room kept beyond them.
constexpr float kEnemyHit = 0.75f;
constexpr float kChaserHit = 0.8f;
constexpr float kEnemyRoom = 0.15f;
constexpr float kChaserRoom = 0.6f;
/// Room kept from the arena's edge (world units, from the vehicle's centre).
constexpr float kWallRoom = 0.8f;
/// A circle is given up after this long (seconds of play), so the vehicle keeps moving on; a search
/// that found no safe circle is not repeated for a while.
constexpr float kPlanLifetime = 2.0f;
constexpr float kPlanRetry = 0.25f;
constexpr float kDegToRad = 0.017453292f;

float cross(Vec2 a, Vec2 b) {
    return a.x * b.y - a.y * b.x;
}

/// The left-hand normal of a direction.
Vec2 leftOf(Vec2 v) {
    return {-v.y, v.x};
}

Vec2 rotated(Vec2 v, float degrees) {
    float c = std::cos(degrees * kDegToRad), s = std::sin(degrees * kDegToRad);
    return {c * v.x - s * v.y, s * v.x + c * v.y};
}

/// The component of type T on `go`, or null. The game's components are final, so this is what
/// getComponent finds, without its cast on every component of every object in every frame.
template <class T> const T* find(const engine::GameObject& go) {
    for (const auto& c : go.components())
        if (&c->type() == &T::staticType()) return static_cast<const T*>(c.get());
    return nullptr;
}

} // namespace

void AutoplayCourse::sceneLoaded() {
    planned_ = false;
    planAge_ = kPlanRetry;
    evadeSide_ = 0;
    crashed_ = false;
    progressTime_ = -1.0;
    stall_ = Stall::None;
}

void AutoplayCourse::look(engine::Engine& engine) {
    vehicle_ = nullptr;
    enemies_.clear();
    enemyComponents_.clear();
    chasers_.clear();
    powerups_.clear();
    arenaRadius_ = 0.0f;
    challenge_ = false;
    engine.forEachActive([&](engine::GameObject& go) {
        const std::string& tag = go.tag();
        if (tag == "Obstacle") {
            enemies_.push_back(go.position().xy());
            enemyComponents_.push_back(find<game::Enemy>(go));
            return true;
        }
        if (find<game::EnemyController>(go)) challenge_ = true;
        if (tag == "Player") {
            if (!vehicle_) vehicle_ = &go;
            return true;
        }
        if (tag == "EnemyRed") {
            const auto* chaser = find<game::EnemyRed>(go);
            float speed = chaser ? chaser->speed : 4.0f;
            chasers_.push_back({go.position().xy(), go.up() * speed});
            return true;
        }
        if (find<game::EnlargePowerup>(go) || find<game::SnowPowerup>(go)) {
            // A collected power-up stays a while, switched off, to time its effect.
            auto* collider = go.getComponent<engine::Collider2D>();
            if (collider && collider->enabled()) powerups_.push_back(go.position().xy());
            return true;
        }
        if (arenaRadius_ == 0.0f)
            if (auto* edge = go.getComponent<engine::EdgeCollider2D>(); edge && edge->points().size() >= 3) {
                // The arena is the ring of edges around the play area: its middle and mean radius.
                Vec2 sum;
                for (Vec2 p : edge->points())
                    sum += go.transformPoint({p.x, p.y, 0.0f}).xy();
                arenaCentre_ = sum / static_cast<float>(edge->points().size());
                float r = 0.0f;
                for (Vec2 p : edge->points())
                    r += (go.transformPoint({p.x, p.y, 0.0f}).xy() - arenaCentre_).length();
                arenaRadius_ = r / static_cast<float>(edge->points().size());
            }
        return true;
    });
    if (!vehicle_) return;
    auto* sprite = vehicle_->getComponent<engine::SpriteRenderer>();
    crashed_ = sprite && !sprite->enabled();
    position_ = vehicle_->position().xy();
    heading_ = vehicle_->up();
    if (const auto* driver = find<game::PlayerMovement>(*vehicle_)) {
        speed_ = driver->speed;
        // The driving keeps a third of its rate while nearly on course; the full rate is what turns.
        turnRate_ = driver->fullTurnRate();
    }
    near_.clear();
    float reach = speed_ * kLookAhead + kEnemyHit + kEnemyRoom + 0.5f;
    for (Vec2 e : enemies_)
        if ((e - position_).length() < reach) near_.push_back(e);
}

bool AutoplayCourse::insideArena(Vec2 p, float margin) const {
    if (arenaRadius_ <= 0.0f) return true;
    return (p - arenaCentre_).length() + margin < arenaRadius_;
}

bool AutoplayCourse::pathClear(Vec2 to, float clearance) const {
    Vec2 d = to - position_;
    float len2 = d.dot(d);
    for (Vec2 e : enemies_) {
        float t = len2 > 0.0f ? std::clamp((e - position_).dot(d) / len2, 0.0f, 1.0f) : 0.0f;
        if ((position_ + d * t - e).length() < clearance) return false;
    }
    return true;
}

void AutoplayCourse::onTheRoad(engine::Engine& engine, int crashes) {
    planAge_ += engine.time().deltaTime();
    const double now = engine.time().preciseTime();
    if (progressTime_ < 0.0 || enemies_.size() != progressEnemies_ || crashes != progressCrashes_) {
        progressEnemies_ = enemies_.size();
        progressCrashes_ = crashes;
        progressTime_ = now;
    }
    const double idle = now - progressTime_;
    stall_ = idle > kRamAfter ? Stall::Ram : idle > kChargeAfter ? Stall::Charge : Stall::None;
}

void AutoplayCourse::driveTo(Vec2 point) {
    toPoint_ = true;
    target_ = point;
}

void AutoplayCourse::goRound(Vec2 centre) {
    toPoint_ = false;
    centre_ = centre;
    counterClockwise_ = cross(position_ - centre_, heading_) > 0.0f;
}

void AutoplayCourse::turnOnTheSpot() {
    toPoint_ = false;
    centre_ = position_ + leftOf(heading_) * kOrbitRadius;
    counterClockwise_ = true;
}

bool AutoplayCourse::sweep(const std::vector<Vec2>& anchors, engine::Random& random,
                           std::optional<Vec2> awayFrom) {
    toPoint_ = false;
    if (!planStillGood() && (planned_ || planAge_ > kPlanRetry)) plan(anchors, random, awayFrom);
    return planned_;
}

Vec2 AutoplayCourse::nearestEnemy() const {
    Vec2 nearest = enemies_.front();
    for (Vec2 e : enemies_)
        if ((e - position_).length() < (nearest - position_).length()) nearest = e;
    return nearest;
}

bool AutoplayCourse::charge() {
    if (enemies_.empty()) return false;
    driveTo(nearestEnemy());
    planned_ = false;
    return true;
}

Vec2 AutoplayCourse::ramStick() const {
    const Vec2 to = nearestEnemy() - position_;
    // Steered at from inside the turning circle, a point is circled for ever: first drive on straight
    // until it can be turned to.
    if (to.length() < kRamRunUp && Vec2::angle(heading_, to) > 90.0f) return heading_;
    const Vec2 way = to.normalized();
    return way == Vec2{} ? heading_ : way;
}

Vec2 AutoplayCourse::stickFor(Course course, Vec2 at, Vec2 heading) const {
    switch (course) {
    case Course::Left:
        return leftOf(heading);
    case Course::Right:
        return -leftOf(heading);
    case Course::Straight:
        return heading;
    case Course::Plan:
        break;
    }
    if (toPoint_) return (target_ - at).normalized();
    Vec2 r = at - centre_;
    float dist = r.length();
    if (dist < 1e-3f) return heading;
    Vec2 out = r / dist;
    Vec2 along = counterClockwise_ ? leftOf(out) : -leftOf(out);
    return (along + out * (kOrbitRadius - dist)).normalized();
}

AutoplayCourse::Outcome AutoplayCourse::tryOut(Course course) const {
    Vec2 at = position_;
    Vec2 heading = heading_;
    Outcome out{kLookAhead, std::numeric_limits<float>::infinity()};
    int steps = static_cast<int>(kLookAhead / kStep);
    for (int i = 1; i <= steps; ++i) {
        // The driving's own rule: no turn within 1 degree, a third of the rate within 10.
        Vec2 stick = stickFor(course, at, heading);
        float off = Vec2::angle(heading, stick);
        if (off > 1.0f) {
            float turn = (off < 10.0f ? turnRate_ / 3.0f : turnRate_) * kStep;
            heading = rotated(heading, cross(heading, stick) > 0.0f ? turn : -turn).normalized();
        }
        at += heading * (speed_ * kStep);
        float t = static_cast<float>(i) * kStep;
        float room = std::numeric_limits<float>::infinity();
        for (Vec2 e : near_)
            room = std::min(room, (e - at).length() - kEnemyHit - kEnemyRoom);
        for (const Mover& c : chasers_)
            room = std::min(room, (c.position + c.velocity * t - at).length() - kChaserHit - kChaserRoom);
        if (arenaRadius_ > 0.0f)
            room = std::min(room, arenaRadius_ - kWallRoom - (at - arenaCentre_).length());
        out.room = std::min(out.room, room);
        if (room < 0.0f) {
            out.clearFor = t;
            return out;
        }
    }
    return out;
}

bool AutoplayCourse::planStillGood() const {
    if (!planned_ || planAge_ > kPlanLifetime) return false;
    if (!insideArena(centre_, kOrbitRadius + 1.0f)) return false;
    int targets = 0;
    for (Vec2 e : enemies_) {
        float d = (e - centre_).length();
        if (d < kOrbitRadius + 0.5f) return false;
        if (std::fabs(d - kSweepRadius) < kSweepHalfWidth) ++targets;
    }
    return targets > 0;
}

void AutoplayCourse::plan(const std::vector<Vec2>& anchors, engine::Random& random,
                          std::optional<Vec2> awayFrom) {
    planned_ = false;
    planAge_ = 0.0f;
    if (anchors.empty()) return;
    // Candidate centres on rings around the anchors nearest the vehicle.
    constexpr std::size_t kNearest = 8;
    constexpr int kAngles = 12;
    std::vector<std::size_t>& order = order_;
    order.resize(anchors.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::size_t k = std::min(kNearest, order.size());
    std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(k), order.end(),
                      [&](std::size_t a, std::size_t b) {
                          return (anchors[a] - position_).length() < (anchors[b] - position_).length();
                      });
    float best = -std::numeric_limits<float>::infinity();
    float turn = random.angle();
    for (std::size_t n = 0; n < k; ++n) {
        Vec2 e = anchors[order[n]];
        for (int a = 0; a < kAngles; ++a) {
            float phi = turn + static_cast<float>(a) * 6.2831853f / static_cast<float>(kAngles);
            Vec2 c = e + Vec2{std::cos(phi), std::sin(phi)} * kSweepRadius;
            if (!insideArena(c, kOrbitRadius + 1.2f)) continue;
            if (awayFrom && (c - *awayFrom).length() < (e - *awayFrom).length() + 2.0f) continue;
            int hits = 0;
            bool safe = true;
            for (Vec2 o : enemies_) {
                float d = (o - c).length();
                if (d < kOrbitClearance) {
                    safe = false;
                    break;
                }
                if (std::fabs(d - kSweepRadius) < kSweepHalfWidth) ++hits;
            }
            if (!safe) continue;
            float score = static_cast<float>(hits) - 0.25f * (c - position_).length();
            if (score > best) {
                best = score;
                centre_ = c;
                planned_ = true;
            }
        }
    }
    // Go round the way the vehicle already turns, so it joins the circle without a loop.
    if (planned_) counterClockwise_ = cross(position_ - centre_, heading_) > 0.0f;
}

Vec2 AutoplayCourse::steer() {
    Outcome goal = tryOut(Course::Plan);
    if (goal.clearFor >= kLookAhead) {
        evadeSide_ = 0;
        return stickFor(Course::Plan, position_, heading_);
    }
    // The goal runs into something: take whichever way stays clear longest, keeping to the side
    // already chosen unless another is clearly better, so the vehicle does not dither.
    Outcome left = tryOut(Course::Left), right = tryOut(Course::Right), straight = tryOut(Course::Straight);
    auto better = [](const Outcome& a, const Outcome& b) {
        return a.clearFor > b.clearFor + 1e-4f ||
               (std::fabs(a.clearFor - b.clearFor) <= 1e-4f && a.room > b.room);
    };
    Course pick = better(left, right) ? Course::Left : Course::Right;
    Outcome best = pick == Course::Left ? left : right;
    if (evadeSide_ != 0) {
        const Outcome& kept = evadeSide_ > 0 ? left : right;
        if (kept.clearFor + 0.1f >= best.clearFor) {
            pick = evadeSide_ > 0 ? Course::Left : Course::Right;
            best = kept;
        }
    }
    if (better(straight, best)) {
        pick = Course::Straight;
        best = straight;
    }
    if (better(goal, best)) {
        evadeSide_ = 0;
        return stickFor(Course::Plan, position_, heading_);
    }
    if (pick == Course::Left) evadeSide_ = 1;
    if (pick == Course::Right) evadeSide_ = -1;
    return stickFor(pick, position_, heading_);
}

} // namespace app
