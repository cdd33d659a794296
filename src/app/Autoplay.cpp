#include "app/Autoplay.h"

#include "platform/Button.h"
#include "platform/Counters.h"
#include "platform/Collider2D.h"
#include "platform/ComponentType.h"
#include "platform/EdgeCollider2D.h"
#include "platform/Engine.h"
#include "platform/SpriteRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace {

using engine::Vec2;

/// The radius the vehicle circles at (world units); its tightest turn is about 1.4.
constexpr float kOrbitRadius = 2.0f;
/// How far from the circle's centre the ball swings on its rope (world units), measured.
float kSweepRadius = 4.5f;
/// Half the width of the ring the ball sweeps (world units).
constexpr float kSweepHalfWidth = 0.8f;
/// No enemy may be closer than this to the circle's centre, or the vehicle would drive into it.
constexpr float kOrbitClearance = kOrbitRadius + 1.0f;
/// How near an enemy may come to the vehicle's nose before it steers away (world units).
constexpr float kEnemyDanger = 1.6f;
/// How near a chaser may come (world units), and how far ahead its course is looked at (seconds).
constexpr float kChaserDanger = 1.8f;
constexpr float kChaserLookAhead = 1.2f;
/// A circle is given up after this long (seconds of play), so the vehicle keeps moving on.
constexpr float kPlanLifetime = 3.0f;
/// How long the crash panel is looked at before the restart button is pressed (real seconds).
constexpr float kRestartDelay = 1.2f;
/// How far the nose is ahead of the vehicle's centre (world units).
constexpr float kNose = 0.5f;

float cross(Vec2 a, Vec2 b) {
    return a.x * b.y - a.y * b.x;
}

/// The left-hand normal of a direction.
Vec2 leftOf(Vec2 v) {
    return {-v.y, v.x};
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

Autoplay::Autoplay(std::uint32_t seed) : random_(seed) {
    if (const char* s = std::getenv("AP_SWEEP")) kSweepRadius = std::strtof(s, nullptr);
}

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
}

float Autoplay::floatField(const engine::Component& c, const engine::Field* f, float fallback) const {
    if (!f || f->type != engine::fieldTypeOf<float>()) return fallback;
    return *static_cast<const float*>(f->address(c.type().self(const_cast<engine::Component*>(&c))));
}

void Autoplay::sceneLoaded(engine::Engine&) {
    planned_ = false;
    crashTime_ = -1.0f;
    restartPressed_ = false;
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
            float speed = c ? floatField(*c, chaserSpeed_, 4.0f) : 4.0f;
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
    const engine::Component* driver = componentOf(*vehicle_, driverType_);
    speed_ = driver ? floatField(*driver, driverSpeed_, 5.0f) : 5.0f;
}

void Autoplay::afterInput(engine::Engine& engine) {
    lookUpTypes();
    scan(engine);
    stick_ = {};
    if (vehicle_ && crashed_)
        handleCrash(engine);
    else if (vehicle_)
        stick_ = steer(engine);
    engine.input().setStickOverride(stick_);
}

void Autoplay::handleCrash(engine::Engine& engine) {
    float now = engine.time().unscaledTime();
    if (crashTime_ < 0.0f) {
        crashTime_ = now;
        ++crashes_;
        planned_ = false;
        if (std::getenv("AP_STATS"))
            engine::Counters::forEach([&](const std::string& n, engine::Counters::Value v) {
                if (n == "EnemyWaveController.highScore")
                    {
                    float ne = 99, nc = 99;
                    for (auto e : enemies_) ne = std::min(ne, (e - position_).length());
                    for (auto c : chasers_) nc = std::min(nc, (c.position - position_).length());
                    std::fprintf(stderr, "CRASH t=%.1f score=%d chasers=%zu enemies=%zu ne=%.2f nc=%.2f\n", engine.time().time(), *std::get<int*>(v), chasers_.size(), enemies_.size(), ne, nc);
                }
            });
    }
    if (restartPressed_ || now - crashTime_ < kRestartDelay) return;
    engine::GameObject* restart = engine.findByPath("/Canvas/CrashPanel/Restart");
    if (!restart || !restart->activeInHierarchy()) return;
    // What a finger on the button does: its bound "Click" operation.
    for (const auto& c : restart->components())
        if (const engine::Operation* op = c->type().findOperation("Click")) {
            op->invoke(c->type().self(c.get()), {});
            restartPressed_ = true;
            ++restarts_;
            return;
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

Vec2 Autoplay::evade() const {
    Vec2 nose = position_ + heading_ * kNose;
    Vec2 push;
    auto avoid = [&](Vec2 threat, float danger) {
        Vec2 d = threat - nose;
        float dist = d.length();
        if (dist >= danger || d.dot(heading_) < -0.3f * dist) return;
        float w = 1.0f - dist / danger;
        // Turn to the side the threat is not on.
        Vec2 away = cross(heading_, d) > 0.0f ? -leftOf(heading_) : leftOf(heading_);
        push += away * (w * w);
    };
    for (Vec2 e : enemies_)
        avoid(e, kEnemyDanger);
    Vec2 velocity = heading_ * speed_;
    for (const Mover& c : chasers_) {
        Vec2 dp = c.position - position_;
        Vec2 dv = c.velocity - velocity;
        float dv2 = dv.dot(dv);
        float t = dv2 > 1e-6f ? std::clamp(-dp.dot(dv) / dv2, 0.0f, kChaserLookAhead) : 0.0f;
        Vec2 miss = dp + dv * t;
        if (miss.length() >= kChaserDanger) continue;
        // Seen from the vehicle where it will be at the closest point of the two courses.
        Vec2 at = position_ + velocity * t;
        Vec2 threat = c.position + c.velocity * t;
        Vec2 d = threat - at;
        float w = 1.0f - miss.length() / kChaserDanger;
        Vec2 away = cross(heading_, d) > 0.0f ? -leftOf(heading_) : leftOf(heading_);
        push += away * (2.0f * w);
    }
    return push;
}

Vec2 Autoplay::orbit() const {
    Vec2 r = position_ - centre_;
    float dist = r.length();
    if (dist < 1e-3f) return heading_;
    Vec2 out = r / dist;
    Vec2 along = counterClockwise_ ? leftOf(out) : -leftOf(out);
    return (along + out * (kOrbitRadius - dist)).normalized();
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
    std::vector<std::size_t> order(enemies_.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::size_t k = std::min(kNearest, order.size());
    std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(k), order.end(),
                      [&](std::size_t a, std::size_t b) {
                          return (enemies_[a] - position_).length() < (enemies_[b] - position_).length();
                      });
    float best = -std::numeric_limits<float>::infinity();
    float turn = random_.angle();
    for (std::size_t n = 0; n < k; ++n) {
        Vec2 e = enemies_[order[n]];
        for (int a = 0; a < kAngles; ++a) {
            float phi = turn + static_cast<float>(a) * 6.2831853f / static_cast<float>(kAngles);
            Vec2 c = e + Vec2{std::cos(phi), std::sin(phi)} * kSweepRadius;
            if (!insideArena(c, kOrbitRadius + 1.2f)) continue;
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
                planTargets_ = hits;
                planned_ = true;
            }
        }
    }
    if (planned_) {
        // Go round the way the vehicle already turns, so it joins the circle without a loop.
        counterClockwise_ = cross(position_ - centre_, heading_) > 0.0f;
    }
}

Vec2 Autoplay::steer(engine::Engine& engine) {
    planAge_ += engine.time().deltaTime();
    Vec2 away = evade();
    if (away.length() > 0.05f) return (heading_ * 0.2f + away).normalized();

    for (Vec2 p : powerups_)
        if (insideArena(p, 1.0f) && pathClear(p, 0.9f)) return (p - position_).normalized();

    if (!planStillGood()) plan();
    if (planned_) {
        if (std::getenv("AP_DEBUG"))
            if (engine::GameObject* ball = engine.findWithTag("Circle"))
                std::fprintf(stderr, "ball %.2f veh %.2f\n", (ball->position().xy() - centre_).length(),
                             (position_ - centre_).length());
        return orbit();
    }
    // Nothing to sweep (between waves): circle the middle of the arena.
    centre_ = arenaRadius_ > 0.0f ? arenaCentre_ : position_ + leftOf(heading_) * kOrbitRadius;
    counterClockwise_ = cross(position_ - centre_, heading_) > 0.0f;
    return orbit();
}
