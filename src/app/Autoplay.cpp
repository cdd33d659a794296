#include "app/Autoplay.h"

#include "engine/physics/Collider2D.h"
#include "engine/physics/EdgeCollider2D.h"
#include "engine/render/Display.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/Engine.h"
#include "engine/ui/Button.h"
#include "engine/ui/UiInput.h"
#include "game/enemies/Enemy.h"
#include "game/enemies/EnemyController.h"
#include "game/enemies/EnemyRed.h"
#include "game/enemies/EnlargePowerup.h"
#include "game/enemies/SnowPowerup.h"
#include "game/gameplay/Player.h"
#include "game/gameplay/PlayerMovement.h"
#include "game/menu/StartButton.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string_view>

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
/// How long the crash panel is looked at before the restart button is pressed (real seconds).
constexpr float kRestartDelay = 1.2f;
/// How long a pressed continue is given to bring the vehicle back before restarting (game seconds).
constexpr float kContinueWait = 2.0f;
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

} // namespace

Autoplay::Autoplay(std::uint32_t seed, bool takesContinues)
    : random_(seed), takesContinues_(takesContinues) {}

bool Autoplay::canDrive(const engine::GameObject& vehicle) {
    // A pivot-steered vehicle (the Helicopter) takes the stick too between its swings, but the courses
    // tried out here are those of one the stick turns all the time; the attract mode swaps it for the
    // free vehicle, and its runs stay what they were.
    return vehicle.getComponent<game::PlayerMovement>() && !vehicle.getComponent<game::Player>();
}

void Autoplay::letGo(engine::Input& input) {
    if (fingerDown_) input.releasePointer();
    fingerDown_ = false;
    input.setStickOverride(std::nullopt);
    stick_ = {};
}

void Autoplay::sceneLoaded(engine::Engine&) {
    planned_ = false;
    planAge_ = kPlanRetry;
    waveSize_ = 0;
    lastCount_ = 0;
    waveRadius_ = 0.0f;
    evadeSide_ = 0;
    crashTime_ = -1.0;
    restartPressed_ = false;
    continueTime_ = -1.0;
    crashed_ = false;
    routed_ = false;
    routedAreas_ = 0;
    nextPressed_ = false;
    sceneStart_ = -1.0;
    lastTap_ = -1.0;
    lastTapStarted_ = false;
    fingerDown_ = false;
    progressTime_ = -1.0;
    stall_ = Stall::None;
}

void Autoplay::scan(engine::Engine& engine) {
    vehicle_ = nullptr;
    enemies_.clear();
    chasers_.clear();
    powerups_.clear();
    arenaRadius_ = 0.0f;
    challenge_ = false;
    areas_.clear();
    engine.forEachActive([&](engine::GameObject& go) {
        const std::string& tag = go.tag();
        if (tag == "Obstacle") {
            enemies_.push_back(go.position().xy());
            scanArea(go, enemies_.back());
            return true;
        }
        if (go.getComponent<game::EnemyController>()) challenge_ = true;
        if (tag == "Player") {
            if (!vehicle_) vehicle_ = &go;
            return true;
        }
        if (tag == "EnemyRed") {
            const auto* chaser = go.getComponent<game::EnemyRed>();
            float speed = chaser ? chaser->speed : 4.0f;
            chasers_.push_back({go.position().xy(), go.up() * speed});
            return true;
        }
        if (go.getComponent<game::EnlargePowerup>() || go.getComponent<game::SnowPowerup>()) {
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
    if (const auto* driver = vehicle_->getComponent<game::PlayerMovement>()) {
        speed_ = driver->speed;
        // The driving keeps a third of its rate while nearly on course; the full rate is what turns.
        turnRate_ = driver->fullTurnRate();
    }
    near_.clear();
    float reach = speed_ * kLookAhead + kEnemyHit + kEnemyRoom + 0.5f;
    for (Vec2 e : enemies_)
        if ((e - position_).length() < reach) near_.push_back(e);
}

void Autoplay::afterInput(engine::Engine& engine) {
    scan(engine);
    stick_ = {};
    if (!vehicle_) {
        // Nothing to drive (a menu): the keys and the gamepad work as usual.
        engine.input().setStickOverride(std::nullopt);
        startFromMenu(engine);
        return;
    }
    if (crashed_) {
        if (challenge_)
            handleChallengeEnd(engine);
        else
            handleCrash(engine, "/Canvas/CrashPanel");
    } else {
        // Back on the road after a continue: the next crash is a new one.
        crashTime_ = -1.0;
        continueTime_ = -1.0;
        trackProgress(engine);
        stick_ = steer(engine);
    }
    engine.input().setStickOverride(stick_);
}

namespace {
/// What a finger on the button does. False when the button is not there to be pressed.
bool press(engine::Engine& engine, std::string_view path) {
    engine::GameObject* object = engine.findByPath(path);
    auto* button = object ? object->getComponent<engine::Button>() : nullptr;
    if (!button || !button->interactable || !button->enabled() || !object->activeInHierarchy()) return false;
    button->Click();
    return true;
}
} // namespace

namespace {
/// Real seconds the menu is looked at before the first tap (its opening cover has faded by then),
/// between taps, and after the endless button's tap before trying again (its closing cover loads the
/// arena well within that).
constexpr float kMenuLook = 1.0f;
constexpr float kBetweenTaps = 0.5f;
constexpr float kModeRetry = 3.0f;

/// The screen centre of an object as the user interface last laid it out, if it is on screen.
std::optional<Vec2> screenCentre(engine::Engine& engine, const engine::GameObject& object) {
    auto* display = engine.system<engine::Display>();
    if (!display) return std::nullopt;
    for (const auto& n : display->ui().layout().nodes())
        if (n.object == &object) return n.toScreen.apply((n.rectMin + n.rectMax) * 0.5f);
    return std::nullopt;
}
} // namespace

void Autoplay::startFromMenu(engine::Engine& engine) {
    engine::Input& in = engine.input();
    const double now = engine.time().preciseUnscaledTime();
    if (fingerDown_) {
        // The finger lifts a frame after it went down, where it went down: a tap.
        in.releasePointer();
        fingerDown_ = false;
        return;
    }
    if (sceneStart_ < 0.0) sceneStart_ = now;
    float wait = lastTapStarted_ ? kModeRetry : kBetweenTaps;
    if (now - sceneStart_ < kMenuLook || (lastTap_ >= 0.0 && now - lastTap_ < wait)) return;
    // The start button while it shows, then the endless button it reveals.
    engine::GameObject* target = nullptr;
    bool mode = false;
    engine.forEachObject([&](engine::GameObject& go) {
        if (target) return;
        for (const game::StartButton* start : go.getComponents<game::StartButton>()) {
            if (go.activeInHierarchy()) {
                target = &go;
            } else {
                mode = true;
                target = start->infitineModeButton.get();
            }
        }
    });
    auto* button = target ? target->getComponent<engine::Button>() : nullptr;
    if (!button || !button->interactable || !target->activeInHierarchy()) return;
    std::optional<Vec2> at = screenCentre(engine, *target);
    if (!at) return;
    in.pressPointer(*at);
    fingerDown_ = true;
    lastTap_ = now;
    lastTapStarted_ = mode;
    ++menuTaps_;
}

void Autoplay::handleCrash(engine::Engine& engine, std::string_view panel) {
    const double now = engine.time().preciseUnscaledTime();
    if (crashTime_ < 0.0) {
        crashTime_ = now;
        ++crashes_;
        planned_ = false;
    }
    if (restartPressed_ || now - crashTime_ < kRestartDelay) return;
    // Every other crash tries the continue. Game frames stand still while its ad plays, so the wait
    // below only runs out when no ad came or it was given up.
    std::string at(panel);
    if (takesContinues_ && crashes_ % 2 == 1 && continueTime_ < 0.0 && press(engine, at + "/Continue")) {
        continueTime_ = now;
        ++continues_;
        return;
    }
    if (continueTime_ >= 0.0 && now - continueTime_ < kContinueWait) return;
    if (press(engine, at + "/Restart")) {
        restartPressed_ = true;
        ++restarts_;
    }
}

bool Autoplay::insideArena(Vec2 p, float margin) const {
    if (arenaRadius_ <= 0.0f) return true;
    return (p - arenaCentre_).length() + margin < arenaRadius_;
}

bool Autoplay::pathClear(Vec2 to, float clearance) const {
    Vec2 d = to - position_;
    float len2 = d.dot(d);
    for (Vec2 e : enemies_) {
        float t = len2 > 0.0f ? std::clamp((e - position_).dot(d) / len2, 0.0f, 1.0f) : 0.0f;
        if ((position_ + d * t - e).length() < clearance) return false;
    }
    return true;
}

Vec2 Autoplay::stickFor(Course course, Vec2 at, Vec2 heading) const {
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

Autoplay::Outcome Autoplay::tryOut(Course course) const {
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

bool Autoplay::planStillGood() const {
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

void Autoplay::plan(const std::vector<Vec2>& anchors) {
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
    float turn = random_.angle();
    // At the end of a wave only circles further out than their enemy, so the vehicle is out of the way
    // when the next wave appears.
    bool outwards = waveEnding();
    for (std::size_t n = 0; n < k; ++n) {
        Vec2 e = anchors[order[n]];
        for (int a = 0; a < kAngles; ++a) {
            float phi = turn + static_cast<float>(a) * 6.2831853f / static_cast<float>(kAngles);
            Vec2 c = e + Vec2{std::cos(phi), std::sin(phi)} * kSweepRadius;
            if (!insideArena(c, kOrbitRadius + 1.2f)) continue;
            if (outwards && (c - waveCentre_).length() < (e - waveCentre_).length() + 2.0f) continue;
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

void Autoplay::trackWave() {
    if (enemies_.size() > lastCount_ && !enemies_.empty()) {
        Vec2 sum;
        for (Vec2 e : enemies_)
            sum += e;
        waveCentre_ = sum / static_cast<float>(enemies_.size());
        waveRadius_ = 0.0f;
        for (Vec2 e : enemies_)
            waveRadius_ = std::max(waveRadius_, (e - waveCentre_).length());
        waveSize_ = enemies_.size();
    }
    lastCount_ = enemies_.size();
}

bool Autoplay::waveEnding() const {
    return waveSize_ > 0 && enemies_.size() <= std::max<std::size_t>(2, waveSize_ / 10);
}

void Autoplay::trackProgress(engine::Engine& engine) {
    const double now = engine.time().preciseTime();
    if (progressTime_ < 0.0 || enemies_.size() != progressEnemies_ || crashes_ != progressCrashes_) {
        progressEnemies_ = enemies_.size();
        progressCrashes_ = crashes_;
        progressTime_ = now;
    }
    const double idle = now - progressTime_;
    stall_ = idle > kRamAfter ? Stall::Ram : idle > kChargeAfter ? Stall::Charge : Stall::None;
}

bool Autoplay::chargeGoal() {
    if (enemies_.empty()) return false;
    Vec2 nearest = enemies_.front();
    for (Vec2 e : enemies_)
        if ((e - position_).length() < (nearest - position_).length()) nearest = e;
    toPoint_ = true;
    target_ = nearest;
    planned_ = false;
    return true;
}

Vec2 Autoplay::ramStick() const {
    Vec2 nearest = enemies_.front();
    for (Vec2 e : enemies_)
        if ((e - position_).length() < (nearest - position_).length()) nearest = e;
    const Vec2 to = nearest - position_;
    // Steered at from inside the turning circle, a point is circled for ever: first drive on straight
    // until it can be turned to.
    if (to.length() < kRamRunUp && Vec2::angle(heading_, to) > 90.0f) return heading_;
    const Vec2 way = to.normalized();
    return way == Vec2{} ? heading_ : way;
}

void Autoplay::chooseGoal() {
    toPoint_ = false;
    trackWave();
    if (stall_ == Stall::Charge && chargeGoal()) return;
    for (Vec2 p : powerups_)
        if (insideArena(p, 1.0f) && pathClear(p, 0.9f)) {
            toPoint_ = true;
            target_ = p;
            return;
        }
    if (!planStillGood() && (planned_ || planAge_ > kPlanRetry)) plan(enemies_);
    if (planned_) return;
    // Nothing to sweep from a safe circle. The next wave comes where the last one was, a little larger:
    // get out of there first.
    float clear = waveRadius_ * 1.35f + 2.0f;
    if (waveSize_ > 0 && (position_ - waveCentre_).length() < clear) {
        Vec2 out = (position_ - waveCentre_).normalized();
        if (out == Vec2{}) out = heading_;
        toPoint_ = true;
        target_ = waveCentre_ + out * (clear + 3.0f);
        if (arenaRadius_ > 0.0f && !insideArena(target_, 2.0f))
            target_ = arenaCentre_ + (target_ - arenaCentre_).normalized() * (arenaRadius_ - 2.0f);
        return;
    }
    if (arenaRadius_ > 0.0f) {
        Vec2 out = (position_ - arenaCentre_).normalized();
        if (out == Vec2{}) out = {1.0f, 0.0f};
        centre_ = arenaCentre_ + out * (0.6f * arenaRadius_);
    } else {
        centre_ = position_ + leftOf(heading_) * kOrbitRadius;
    }
    counterClockwise_ = cross(position_ - centre_, heading_) > 0.0f;
}

Vec2 Autoplay::steer(engine::Engine& engine) {
    planAge_ += engine.time().deltaTime();
    if (stall_ == Stall::Ram && !enemies_.empty()) return ramStick();
    if (challenge_)
        chooseChallengeGoal();
    else
        chooseGoal();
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

// --- Challenge levels -------------------------------------------------------------------------------
// A challenge level is a fixed set of enemy areas to clear against the clock. The autoplay learns the
// areas from the enemies themselves (each records the centre and radius of the disc it was scattered
// over), clears them in the order of the shortest tour from where it is, and sweeps each with the same
// circles as in the endless arena, anchored on that area's enemies only, so it finishes one area
// before it is drawn to the next.

namespace {
/// Above this many areas the tour is built greedily from each possible first area instead of trying
/// every order.
constexpr std::size_t kExactTourAreas = 7;
/// How far from the edge of the next area the vehicle aims while no circle beside it is safe yet
/// (world units): about where the ball starts to reach it.
constexpr float kApproach = 3.0f;
} // namespace

void Autoplay::scanArea(const engine::GameObject& enemy, Vec2 at) {
    const auto* c = enemy.getComponent<game::Enemy>();
    if (!c) return;
    Vec2 centre = c->circleAreaPosition;
    float radius = c->radius;
    for (Area& a : areas_)
        if (a.centre == centre && a.radius == radius) {
            a.enemies.push_back(at);
            return;
        }
    areas_.push_back({centre, radius, {at}});
}

void Autoplay::planRoute() {
    routed_ = !areas_.empty();
    routedAreas_ = areas_.size();
    planned_ = false;
    if (!routed_) return;
    // Legs are measured edge to edge: the ball reaches into an area from its rim.
    auto fromHere = [&](std::size_t i) {
        return std::max(0.0f, (areas_[i].centre - position_).length() - areas_[i].radius);
    };
    auto between = [&](std::size_t i, std::size_t j) {
        return std::max(0.0f,
                        (areas_[i].centre - areas_[j].centre).length() - areas_[i].radius - areas_[j].radius);
    };
    std::vector<std::size_t> order(areas_.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    auto length = [&](const std::vector<std::size_t>& tour) {
        float sum = fromHere(tour[0]);
        for (std::size_t i = 1; i < tour.size(); ++i)
            sum += between(tour[i - 1], tour[i]);
        return sum;
    };
    std::size_t first = 0;
    float best = std::numeric_limits<float>::infinity();
    if (areas_.size() <= kExactTourAreas) {
        do {
            float l = length(order);
            if (l < best) {
                best = l;
                first = order[0];
            }
        } while (std::next_permutation(order.begin(), order.end()));
    } else {
        for (std::size_t start = 0; start < areas_.size(); ++start) {
            std::vector<std::size_t> tour{start};
            std::vector<bool> used(areas_.size(), false);
            used[start] = true;
            while (tour.size() < areas_.size()) {
                std::size_t next = 0;
                float nearest = std::numeric_limits<float>::infinity();
                for (std::size_t j = 0; j < areas_.size(); ++j)
                    if (!used[j] && between(tour.back(), j) < nearest) {
                        nearest = between(tour.back(), j);
                        next = j;
                    }
                used[next] = true;
                tour.push_back(next);
            }
            float l = length(tour);
            if (l < best) {
                best = l;
                first = start;
            }
        }
    }
    routeTarget_ = areas_[first].centre;
}

void Autoplay::chooseChallengeGoal() {
    toPoint_ = false;
    const Area* next = nullptr;
    for (const Area& a : areas_)
        if (routed_ && a.centre == routeTarget_) next = &a;
    // A new route when the area being cleared is done.
    if (!next || areas_.size() != routedAreas_) {
        planRoute();
        for (const Area& a : areas_)
            if (routed_ && a.centre == routeTarget_) next = &a;
    }
    if (!next) {
        // Nothing left to smash: the level is won this frame. Keep turning on the spot.
        centre_ = position_ + leftOf(heading_) * kOrbitRadius;
        counterClockwise_ = true;
        return;
    }
    if (!planStillGood() && (planned_ || planAge_ > kPlanRetry)) plan(next->enemies);
    if (planned_) return;
    // No safe circle beside the area from here: drive to its rim first.
    Vec2 away = (position_ - next->centre).normalized();
    if (away == Vec2{}) away = -heading_;
    toPoint_ = true;
    target_ = next->centre + away * (next->radius + kApproach);
}

void Autoplay::handleChallengeEnd(engine::Engine& engine) {
    engine::GameObject* won = engine.findByPath("/Canvas/LevelWonPanel");
    if (!won || !won->activeInHierarchy()) {
        // Out of time or crashed: the panel that shows has the same buttons.
        handleCrash(engine,
                    engine.findWithTag("TimeClosingAnim") ? "/Canvas/TimePanel" : "/Canvas/CrashPanel");
        return;
    }
    const double now = engine.time().preciseUnscaledTime();
    if (crashTime_ < 0.0) {
        crashTime_ = now;
        ++levelsWon_;
    }
    if (!nextPressed_ && now - crashTime_ >= kRestartDelay && press(engine, "/Canvas/LevelWonPanel/Next"))
        nextPressed_ = true;
}

} // namespace app
