#include "app/Autoplay.h"

#include "engine/physics/Collider2D.h"
#include "engine/physics/EdgeCollider2D.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/ComponentType.h"
#include "engine/scene/Engine.h"
#include "engine/ui/Button.h"

#include <algorithm>
#include <cmath>
#include <limits>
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

const engine::Field* fieldOf(const engine::ComponentType* type, const char* name) {
    return type ? type->findField(name) : nullptr;
}

const engine::Component* componentOf(const engine::GameObject& go, const engine::ComponentType* type) {
    if (!type) return nullptr;
    for (const auto& c : go.components())
        if (&c->type() == type) return c.get();
    return nullptr;
}

} // namespace

Autoplay::Autoplay(std::uint32_t seed) : random_(seed) {}

void Autoplay::lookUpTypes() {
    if (typesLooked_) return;
    typesLooked_ = true;
    // By name, so the program around the game needs none of the game's headers.
    enlargeType_ = engine::ComponentType::find("EnlargePowerup");
    snowType_ = engine::ComponentType::find("SnowPowerup");
    chaserType_ = engine::ComponentType::find("EnemyRed");
    driverType_ = engine::ComponentType::find("PlayerMovement");
    chaserSpeed_ = fieldOf(chaserType_, "speed");
    driverSpeed_ = fieldOf(driverType_, "speed");
    driverTurn_ = fieldOf(driverType_, "rotationSpeed");
    driverSlowed_ = fieldOf(driverType_, "speedDecreased");
}

float Autoplay::number(const engine::Component& c, const engine::Field* f, float fallback) const {
    if (!f) return fallback;
    void* at = f->address(c.type().self(const_cast<engine::Component*>(&c)));
    if (f->type == engine::fieldTypeOf<float>()) return *static_cast<const float*>(at);
    if (f->type == engine::fieldTypeOf<bool>()) return *static_cast<const bool*>(at) ? 1.0f : 0.0f;
    if (f->type == engine::fieldTypeOf<int>()) return static_cast<float>(*static_cast<const int*>(at));
    return fallback;
}

void Autoplay::sceneLoaded(engine::Engine&) {
    planned_ = false;
    planAge_ = kPlanRetry;
    waveSize_ = 0;
    lastCount_ = 0;
    waveRadius_ = 0.0f;
    evadeSide_ = 0;
    crashTime_ = -1.0f;
    restartPressed_ = false;
    continueTime_ = -1.0f;
    crashed_ = false;
}

void Autoplay::scan(engine::Engine& engine) {
    vehicle_ = nullptr;
    enemies_.clear();
    chasers_.clear();
    powerups_.clear();
    arenaRadius_ = 0.0f;
    engine.forEachActive([&](engine::GameObject& go) {
        const std::string& tag = go.tag();
        if (tag == "Obstacle") {
            enemies_.push_back(go.position().xy());
            return true;
        }
        if (tag == "Player") {
            if (!vehicle_) vehicle_ = &go;
            return true;
        }
        if (tag == "EnemyRed") {
            const engine::Component* c = componentOf(go, chaserType_);
            float speed = c ? number(*c, chaserSpeed_, 4.0f) : 4.0f;
            chasers_.push_back({go.position().xy(), go.up() * speed});
            return true;
        }
        if (componentOf(go, enlargeType_) || componentOf(go, snowType_)) {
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
    if (const engine::Component* driver = componentOf(*vehicle_, driverType_)) {
        speed_ = number(*driver, driverSpeed_, 5.0f);
        // The driving keeps a third of its rate while nearly on course; the full rate is what turns.
        turnRate_ = number(*driver, driverTurn_, 200.0f) *
                    (number(*driver, driverSlowed_, 0.0f) != 0.0f ? 3.0f : 1.0f);
    }
    near_.clear();
    float reach = speed_ * kLookAhead + kEnemyHit + kEnemyRoom + 0.5f;
    for (Vec2 e : enemies_)
        if ((e - position_).length() < reach) near_.push_back(e);
}

void Autoplay::afterInput(engine::Engine& engine) {
    lookUpTypes();
    scan(engine);
    stick_ = {};
    if (!vehicle_) {
        // Nothing to drive (a menu): the keys and the gamepad work as usual.
        engine.input().setStickOverride(std::nullopt);
        return;
    }
    if (crashed_) {
        handleCrash(engine);
    } else {
        // Back on the road after a continue: the next crash is a new one.
        crashTime_ = -1.0f;
        continueTime_ = -1.0f;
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

void Autoplay::handleCrash(engine::Engine& engine) {
    float now = engine.time().unscaledTime();
    if (crashTime_ < 0.0f) {
        crashTime_ = now;
        ++crashes_;
        planned_ = false;
    }
    if (restartPressed_ || now - crashTime_ < kRestartDelay) return;
    // Every other crash tries the continue. Game frames stand still while its ad plays, so the wait
    // below only runs out when no ad came or it was given up.
    if (crashes_ % 2 == 1 && continueTime_ < 0.0f && press(engine, "/Canvas/CrashPanel/Continue")) {
        continueTime_ = now;
        ++continues_;
        return;
    }
    if (continueTime_ >= 0.0f && now - continueTime_ < kContinueWait) return;
    if (press(engine, "/Canvas/CrashPanel/Restart")) {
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

void Autoplay::plan() {
    planned_ = false;
    planAge_ = 0.0f;
    if (enemies_.empty()) return;
    // Candidate centres on rings around the enemies nearest the vehicle.
    constexpr std::size_t kNearest = 8;
    constexpr int kAngles = 12;
    std::vector<std::size_t>& order = order_;
    order.resize(enemies_.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::size_t k = std::min(kNearest, order.size());
    std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(k), order.end(),
                      [&](std::size_t a, std::size_t b) {
                          return (enemies_[a] - position_).length() < (enemies_[b] - position_).length();
                      });
    float best = -std::numeric_limits<float>::infinity();
    float turn = random_.angle();
    // At the end of a wave only circles further out than their enemy, so the vehicle is out of the way
    // when the next wave appears.
    bool outwards = waveEnding();
    for (std::size_t n = 0; n < k; ++n) {
        Vec2 e = enemies_[order[n]];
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

void Autoplay::chooseGoal() {
    toPoint_ = false;
    trackWave();
    for (Vec2 p : powerups_)
        if (insideArena(p, 1.0f) && pathClear(p, 0.9f)) {
            toPoint_ = true;
            target_ = p;
            return;
        }
    if (!planStillGood() && (planned_ || planAge_ > kPlanRetry)) plan();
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

} // namespace app
