#pragma once

#include "engine/core/Color.h"
#include "engine/core/Vec2.h"
#include "engine/scene/Component.h"
#include "engine/scene/SpriteRef.h"
#include "engine/scene/SpriteSlot.h"

#include <cstdint>
#include <vector>

namespace engine {

/// A burst of sprite particles in world space, described by its fields (usually in an effect template):
/// `burstCount` particles leave the object's position when it is created, spread around its up axis,
/// and shrink or grow and change colour over their `lifetime`. Simulated on game time, so a time scale
/// of 0 freezes it; drawn in one batch per system.
class ParticleSystem final : public Component {
    ENGINE_COMPONENT(ParticleSystem)
public:
    SpriteRef sprite{"sprites/fx/Particle.svg"};
    /// Particles per burst; scene data may give 0 to 10000.
    int burstCount = 20;
    /// Seconds each particle lives.
    float lifetime = 1.0f;
    /// World units per second, drawn uniformly for each particle.
    float startSpeedMin = 1.0f;
    float startSpeedMax = 3.0f;
    /// Degrees of the cone the particles leave in, centred on the object's up axis (360: all around).
    float spreadAngle = 360.0f;
    /// World units across, at birth and at death.
    float startSize = 0.3f;
    float endSize = 0.0f;
    Color startColor;
    Color endColor{1.0f, 1.0f, 1.0f, 0.0f};
    /// World units per second squared, added to every particle's velocity.
    Vec2 gravity;
    /// Fraction of the speed lost per second (0: none).
    float damping = 0.0f;
    /// Bursts again every `loopInterval` seconds (0: every `lifetime`).
    bool loop = false;
    float loopInterval = 0.0f;
    /// Bursts once when created.
    bool playOnCreate = true;
    /// Destroys the object once the burst is over and nothing loops.
    bool destroyWhenDone = false;
    int sortingOrder = 0;

    /// Emits one burst now.
    void Play();
    /// Stops further bursts; live particles finish their lives.
    void Stop();
    /// Particles alive now.
    int aliveCount() const { return static_cast<int>(particles_.size()); }

    void OnCreate() override;
    void OnFrame() override;

    struct Particle {
        Vec2 position;
        Vec2 velocity;
        float age;
    };
    const std::vector<Particle>& particles() const { return particles_; }
    /// Renderer bookkeeping; not for game code.
    SpriteSlot spriteSlot;

private:
    float nextRandom();
    std::vector<Particle> particles_;
    bool looping_ = false;
    float untilBurst_ = 0.0f;
    std::uint32_t seed_ = 0;
    int alive_ = 0;
};

} // namespace engine
