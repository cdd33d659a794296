/*
 * Simulates bursts of particles on the CPU and draws each system's live ones in a single batch.
 * Play() appends particles to a shared vector, OnFrame() ages, moves and removes them and times
 * the repeat bursts, and draw() only reads them, deriving size and colour from age. The draw
 * function and the component's fields are registered separately, the first when the program's
 * statics are initialised.
 */
#include "engine/render/ParticleSystem.h"

#include "engine/render/WorldPass.h"
#include "engine/scene/Engine.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// One batch per system, each particle a square of its size and colour at its age: on the software
// renderer a plain copy of the step of its look nearest its age, once the system's strip is made
// (a scaled, tinted copy there blends texel by texel several times slower), else a quad of the raster
// of its largest size, scaled and tinted.
void draw(ParticleSystem& ps, const Affine2&, WorldPass& pass) {
    RenderBackend& b = pass.backend();
    // Over what came before it: the sprites waiting in a batch go out first.
    b.flush();
    if (ps.particles().empty()) return;
    SpriteSource* src = b.source(ps.spriteSlot, ps.sprite.path);
    if (!src || src->missing) return;
    float ppu = pass.toScreen().a;
    // Size runs linearly from start to end, so the larger of the two bounds every particle and the
    // raster is never enlarged.
    float biggest = std::max(ps.startSize, ps.endSize) * ppu;
    const SpriteSource::Raster* r = b.sprites().raster(*src, biggest, biggest);
    if (!r) return;
    const SpriteSource::Strip* strip =
        b.copies() ? b.sprites().strip(*src, ps.startSize * ppu, ps.endSize * ppu, ps.startColor, ps.endColor)
                   : nullptr;
    if (strip) b.countBatch();
    // The same floor as in OnFrame(): it keeps the division below finite when the lifetime is zero
    // or negative.
    float life = ps.lifetime > 1e-4f ? ps.lifetime : 1e-4f;
    for (const auto& p : ps.particles()) {
        float t = std::clamp(p.age / life, 0.0f, 1.0f);
        float half = 0.5f * (ps.startSize + (ps.endSize - ps.startSize) * t) * ppu;
        Color col = WorldPass::blend(ps.startColor, ps.endColor, t);
        if (half <= 0.05f || col.a <= 0.0f) continue;
        Vec2 c = pass.toScreen(p.position);
        if (strip) {
            // Rounds to the nearest step: with 9 steps, t = 0.5 gives index 4 and t = 1 gives 8,
            // the last.
            const auto k =
                static_cast<std::size_t>(std::lround(t * static_cast<float>(strip->sides.size() - 1)));
            b.copyPiece(strip->texture, strip->pieces[k], strip->sides[k], c);
            continue;
        }
        Vec2 corners[4] = {{c.x - half, c.y - half},
                           {c.x + half, c.y - half},
                           {c.x + half, c.y + half},
                           {c.x - half, c.y + half}};
        b.quad(r->texture, corners, col, true);
    }
    b.flush();
}

[[maybe_unused]] const bool drawn =
    WorldPass::add<ParticleSystem, &WorldPass::sortingOrder<ParticleSystem>, &draw>();

} // namespace

ENGINE_REGISTER_COMPONENT(ParticleSystem)

void ParticleSystem::describe(TypeBuilder<ParticleSystem>& t) {
    t.field<&ParticleSystem::sprite>("sprite")
        .field<&ParticleSystem::burstCount>("burstCount")
        .within(0, 10000)
        .field<&ParticleSystem::lifetime>("lifetime")
        .field<&ParticleSystem::startSpeedMin>("startSpeedMin")
        .field<&ParticleSystem::startSpeedMax>("startSpeedMax")
        .field<&ParticleSystem::spreadAngle>("spreadAngle")
        .field<&ParticleSystem::startSize>("startSize")
        .field<&ParticleSystem::endSize>("endSize")
        .field<&ParticleSystem::startColor>("startColor")
        .field<&ParticleSystem::endColor>("endColor")
        .field<&ParticleSystem::gravity>("gravity")
        .field<&ParticleSystem::damping>("damping")
        .field<&ParticleSystem::loop>("loop")
        .field<&ParticleSystem::loopInterval>("loopInterval")
        .field<&ParticleSystem::playOnCreate>("playOnCreate")
        .field<&ParticleSystem::destroyWhenDone>("destroyWhenDone")
        .field<&ParticleSystem::sortingOrder>("sortingOrder")
        .field<&ParticleSystem::alive_>("aliveCount")
        .runtime()
        .op<&ParticleSystem::Play>("Play")
        .op<&ParticleSystem::Stop>("Stop");
}

namespace {
// Effects keep their own random numbers: a burst must not shift the game's seeded sequence.
std::uint32_t nextSeed() {
    // One counter serves all systems, so each draws a different seed. The low bit is set only in
    // the returned value, because xorshift started from 0 yields 0 forever.
    static std::uint32_t counter = 0x9e3779b9u;
    counter = counter * 1664525u + 1013904223u;
    return counter | 1u;
}
} // namespace

float ParticleSystem::nextRandom() {
    // xorshift32
    seed_ ^= seed_ << 13;
    seed_ ^= seed_ >> 17;
    seed_ ^= seed_ << 5;
    // The top 24 bits over 2^24 fit a float exactly, so the result lies in [0, 1) and never rounds
    // up to 1.
    return static_cast<float>(seed_ >> 8) / 16777216.0f;
}

void ParticleSystem::OnCreate() {
    seed_ = nextSeed();
    // A copy, so Stop() ends the looping without altering the described field; Play() does not set
    // it again.
    looping_ = loop;
    untilBurst_ = loopInterval > 0.0f ? loopInterval : lifetime;
    if (playOnCreate) Play();
}

void ParticleSystem::Play() {
    // Covers a call that comes before OnCreate() has seeded the generator.
    if (seed_ == 0) seed_ = nextSeed();
    GameObject& go = gameObject();
    Vec2 origin = go.position().xy();
    float heading = go.rotation() / 57.29578f;
    float spread = std::clamp(spreadAngle, 0.0f, 360.0f) / 57.29578f;
    int n = std::clamp(burstCount, 0, 10000);
    // Bursts may overlap, so room is added on top of the particles still alive.
    particles_.reserve(particles_.size() + static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        // Around the up axis (-sin, cos) of the object.
        float a = heading + (nextRandom() - 0.5f) * spread;
        float speed = startSpeedMin + (startSpeedMax - startSpeedMin) * nextRandom();
        particles_.push_back({origin, Vec2{-std::sin(a), std::cos(a)} * speed, 0.0f});
    }
    // Mirrors the count into a member, since the read-out field in describe() is bound to one.
    alive_ = aliveCount();
}

void ParticleSystem::Stop() {
    looping_ = false;
}

void ParticleSystem::OnFrame() {
    float dt = engine().time().deltaTime();
    if (dt <= 0.0f) return;
    // Clamped at 0 so a long frame stops a particle rather than reversing it: damping 2 keeps 0.8
    // of the speed at dt 0.1, and none from dt 0.5 on.
    float keep = damping > 0.0f ? std::max(0.0f, 1.0f - damping * dt) : 1.0f;
    float life = lifetime > 1e-4f ? lifetime : 1e-4f;
    for (std::size_t i = 0; i < particles_.size();) {
        Particle& p = particles_[i];
        p.age += dt;
        if (p.age >= life) {
            // The last particle fills the gap and `i` stays put, so the moved one is still updated
            // this frame. Order in the vector is not kept.
            p = particles_.back();
            particles_.pop_back();
            continue;
        }
        p.velocity = (p.velocity + gravity * dt) * keep;
        p.position += p.velocity * dt;
        ++i;
    }
    // Runs after the ageing loop, so a new burst is first drawn at age 0.
    if (looping_) {
        untilBurst_ -= dt;
        if (untilBurst_ <= 0.0f) {
            // Adding carries the overshoot over: -0.03 with an interval of 1 leaves 0.97. If a
            // frame outlasts the interval and the sum is still not positive, the timer restarts at
            // a full life, so a frame emits at most one burst.
            untilBurst_ += loopInterval > 0.0f ? loopInterval : life;
            if (untilBurst_ <= 0.0f) untilBurst_ = life;
            Play();
        }
    }
    alive_ = aliveCount();
    // Also true of a system that has never burst and does not loop: it goes on its first frame
    // with time passing.
    if (destroyWhenDone && !looping_ && particles_.empty()) engine().destroy(&gameObject());
}

} // namespace engine
