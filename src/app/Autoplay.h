#pragma once

#include "platform/EngineSystem.h"
#include "platform/GameObject.h"
#include "platform/Random.h"
#include "platform/Ref.h"
#include "platform/Vec2.h"

#include <cstdint>
#include <vector>

namespace engine {
class ComponentType;
struct Field;
} // namespace engine

/// Plays the endless mode by itself through the real input path (the joystick values a player would
/// give, the crash panel's restart button), for attract mode, soak tests and benchmarks. It circles
/// beside the enemies so the swinging ball sweeps them, keeps the vehicle clear of enemies and
/// chasers, drives over power-ups and restarts after a crash. Deterministic for a given seed.
class Autoplay : public engine::EngineSystem {
public:
    explicit Autoplay(std::uint32_t seed);
    void afterInput(engine::Engine& engine) override;
    void sceneLoaded(engine::Engine& engine) override;

    /// The stick value given this frame ((0, 0) while there is nothing to drive).
    engine::Vec2 stick() const { return stick_; }
    /// Crashes seen so far.
    int crashes() const { return crashes_; }
    /// Restart buttons pressed so far.
    int restarts() const { return restarts_; }

private:
    /// A chaser as seen this frame: where it is and where it goes (world units, units per second).
    struct Mover {
        engine::Vec2 position;
        engine::Vec2 velocity;
    };

    void lookUpTypes();
    void scan(engine::Engine& engine);
    void handleCrash(engine::Engine& engine);
    engine::Vec2 steer(engine::Engine& engine);
    /// A way out of the nearest danger, or (0, 0) when nothing is close.
    engine::Vec2 evade() const;
    /// The unit direction that keeps the vehicle on its circle around the plan's centre.
    engine::Vec2 orbit() const;
    void plan();
    bool planStillGood() const;
    /// Whether the straight way from the vehicle to `to` passes no enemy closer than `clearance`.
    bool pathClear(engine::Vec2 to, float clearance) const;
    bool insideArena(engine::Vec2 p, float margin) const;
    float floatField(const engine::Component& c, const engine::Field* f, float fallback) const;

    engine::Random random_;
    bool typesLooked_ = false;
    const engine::ComponentType* enlargeType_ = nullptr;
    const engine::ComponentType* snowType_ = nullptr;
    const engine::ComponentType* edgesType_ = nullptr;
    const engine::ComponentType* chaserType_ = nullptr;
    const engine::ComponentType* driverType_ = nullptr;
    const engine::Field* edgesRadius_ = nullptr;
    const engine::Field* chaserSpeed_ = nullptr;
    const engine::Field* driverSpeed_ = nullptr;

    // What the last scan found.
    engine::GameObject* vehicle_ = nullptr;
    bool crashed_ = false;
    engine::Vec2 position_;
    engine::Vec2 heading_;
    float speed_ = 5.0f;
    std::vector<engine::Vec2> enemies_;
    std::vector<Mover> chasers_;
    std::vector<engine::Vec2> powerups_;
    engine::Vec2 arenaCentre_;
    float arenaRadius_ = 0.0f;

    // The current circle: the vehicle goes round `centre_` so the ball, swung outwards on its rope,
    // passes through the enemies about `sweep_` from it.
    bool planned_ = false;
    engine::Vec2 centre_;
    bool counterClockwise_ = true;
    float planAge_ = 0.0f;
    int planTargets_ = 0;

    float crashTime_ = -1.0f;
    bool restartPressed_ = false;
    int crashes_ = 0;
    int restarts_ = 0;
    engine::Vec2 stick_;
};
