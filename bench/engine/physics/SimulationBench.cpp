// One headless frame of the endless arena while the ball sweeps through a wave, against a bare Box2D
// world with the same bodies and fixtures taking the same steps.

#include "engine/physics/BareWorld.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody2D.h"
#include "game/modes/EnemyWaveController.h"
#include "support/AllocationCounter.h"
#include "support/BenchArena.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

// Under callgrind (--collect-atstart=no), only the timed engine frames are counted.
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define TIMED_FRAME_BEGIN() CALLGRIND_TOGGLE_COLLECT
#define TIMED_FRAME_END() CALLGRIND_TOGGLE_COLLECT
#else
#define TIMED_FRAME_BEGIN()
#define TIMED_FRAME_END()
#endif

using namespace game;

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

/// The bodies the game moves every step: the vehicle, the ball and the chasers.
std::vector<b2Body*> movers(engine::Engine& e) {
    std::vector<b2Body*> out;
    e.forEachActive([&](engine::GameObject& go) {
        if (go.tag() == "Player" || go.tag() == "Circle" || go.tag() == "EnemyRed")
            if (auto* rb = go.getComponent<engine::Rigidbody2D>(); rb && rb->body) out.push_back(rb->body);
        return true;
    });
    return out;
}

std::unique_ptr<BareWorld> mirror(BenchArena& arena) {
    return std::make_unique<BareWorld>(arena.engine().physics().world(), movers(arena.engine()));
}

/// A body the game's rules move or remove now and then (the enemies), with its copy in the bare world.
struct Replayed {
    engine::Ref<engine::Rigidbody2D> original;
    b2Body* copy = nullptr;
};

std::vector<Replayed> replayed(engine::Engine& e, const BareWorld& bare) {
    std::vector<Replayed> out;
    e.forEachActive([&](engine::GameObject& go) {
        if (go.tag() == "Obstacle")
            if (auto* rb = go.getComponent<engine::Rigidbody2D>(); rb && rb->body)
                if (b2Body* copy = bare.copyOf(rb->body)) out.push_back({rb, copy});
        return true;
    });
    return out;
}

/// What the last engine frame did to the replayed bodies: the copies to move and the ones to remove.
struct Changes {
    struct Move {
        b2Body* copy;
        b2Vec2 to;
        float angle;
    };
    std::vector<Move> moves;
    std::vector<b2Body*> removals;
};

void collect(std::vector<Replayed>& bodies, Changes& out) {
    out.moves.clear();
    out.removals.clear();
    for (auto& r : bodies) {
        if (!r.copy) continue;
        if (!r.original || !r.original->body) {
            out.removals.push_back(r.copy);
            r.copy = nullptr;
            continue;
        }
        const b2Vec2 p = r.original->body->GetPosition();
        const float a = r.original->body->GetAngle();
        if (p != r.copy->GetPosition() || a != r.copy->GetAngle()) out.moves.push_back({r.copy, p, a});
    }
}

/// Frames of the arena against the bare world; see BM_SimulationFrame and BM_Crowd.
void simulate(benchmark::State& state, BenchArena& arena) {
    const int n = static_cast<int>(state.range(0));
    arena.frames(120);
    auto bare = mirror(arena);
    auto bodies = replayed(arena.engine(), *bare);
    Changes changes;
    // The wave is topped up (outside the timing) once the sweep has taken a fifth of it.
    const int floor = n - std::max(2, n / 5);
    double engineTotal = 0.0, bareTotal = 0.0, worst = 0.0, box2dTotal = 0.0;
    std::uint64_t allocations = 0, quietAllocations = 0;
    long quietFrames = 0;
    long frames = 0, smashes = 0, refills = 0;
    int scoreSeen = EnemyWaveController::highScore;
    for (auto _ : state) {
        if (arena.liveEnemies() < floor) {
            smashes += EnemyWaveController::highScore - scoreSeen;
            arena.reset(60);
            bare = mirror(arena);
            bodies = replayed(arena.engine(), *bare);
            scoreSeen = EnemyWaveController::highScore;
            ++refills;
        }
        const int scoreBefore = EnemyWaveController::highScore;
        const long stepsBefore = arena.engine().time().stepCount();
        std::uint64_t before = AllocationCounter::count();
        auto t0 = Clock::now();
        TIMED_FRAME_BEGIN();
        arena.frame();
        TIMED_FRAME_END();
        auto t1 = Clock::now();
        // Box2D's own time in the engine's world: its profile of the last step (a 1/60 s frame holds
        // none or one), so the rest of the frame is the engine's and the game's, whatever the layout
        // of either world in memory.
        if (arena.engine().time().stepCount() != stepsBefore)
            box2dTotal += arena.engine().physics().world().GetProfile().step * 1e-3;
        const std::uint64_t made = AllocationCounter::count() - before;
        allocations += made;
        // A frame without a smash creates nothing by the game's rules, so it should allocate nothing.
        if (EnemyWaveController::highScore == scoreBefore) {
            quietAllocations += made;
            ++quietFrames;
        }
        // Finding what changed is bookkeeping of the comparison; applying it is Box2D's work.
        collect(bodies, changes);
        auto t1b = Clock::now();
        for (const auto& m : changes.moves)
            bare->moveCopy(m.copy, m.to.x, m.to.y, m.angle);
        for (b2Body* gone : changes.removals)
            bare->destroyCopy(gone);
        // The engine's fixed 0.02 s steps for a 1/60 s frame (none or one), taken in the same frames:
        // an accumulator of its own would round differently now and then and step a frame apart, so
        // the same moves would fall between other steps and other bodies would be awake.
        for (long s = arena.engine().time().stepCount() - stepsBefore; s > 0; --s)
            bare->step(0.02f);
        auto t2 = Clock::now();
        double e = seconds(t1 - t0);
        engineTotal += e;
        bareTotal += seconds(t2 - t1b);
        worst = std::max(worst, e);
        ++frames;
        state.SetIterationTime(e);
    }
    smashes += EnemyWaveController::highScore - scoreSeen;
    double engineAvg = engineTotal / static_cast<double>(frames);
    double bareAvg = bareTotal / static_cast<double>(frames);
    int awake = 0;
    for (const b2Body* b = arena.engine().physics().world().GetBodyList(); b; b = b->GetNext())
        awake += b->IsAwake() && b->GetType() != b2_staticBody;
    // Both worlds must hold the same awake bodies, or the bare one does other work: each original
    // beside its copy.
    int awakeDiffer = 0;
    for (const b2Body* b = arena.engine().physics().world().GetBodyList(); b; b = b->GetNext())
        if (b->GetType() != b2_staticBody) {
            const b2Body* copy = bare->copyOf(b);
            awakeDiffer += copy ? b->IsAwake() != copy->IsAwake() : b->IsAwake();
        }
    state.counters["awake_differ"] = awakeDiffer;
    state.counters["contacts"] = arena.engine().physics().world().GetContactCount();
    state.counters["bare_contacts"] = bare->contacts();
    state.counters["engine_bodies"] = arena.engine().physics().world().GetBodyCount();
    state.counters["awake_bodies"] = awake;
    state.counters["bare_awake_bodies"] = bare->awakeBodies();
    state.counters["enemies"] = n;
    state.counters["bodies"] = bare->bodies();
    state.counters["fixtures"] = bare->fixtures();
    state.counters["engine_us"] = engineAvg * 1e6;
    state.counters["box2d_us"] = box2dTotal / static_cast<double>(frames) * 1e6;
    state.counters["own_us"] = state.counters["engine_us"] - state.counters["box2d_us"];
    state.counters["bare_us"] = bareAvg * 1e6;
    state.counters["vs_bare"] = engineAvg / bareAvg;
    state.counters["vs_bare_limit"] = 1.2;
    state.counters["vs_16ms"] = engineAvg / 0.016;
    state.counters["worst_ms"] = worst * 1e3;
    state.counters["allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(frames);
    state.counters["allocs_per_quiet_frame"] =
        quietFrames ? static_cast<double>(quietAllocations) / static_cast<double>(quietFrames) : 0.0;
    state.counters["smashes_per_s"] = static_cast<double>(smashes) / (static_cast<double>(frames) / 60.0);
    state.counters["refills"] = static_cast<double>(refills);
}

void BM_SimulationFrame(benchmark::State& state) {
    BenchArena arena(static_cast<int>(state.range(0)));
    simulate(state, arena);
}

/// Ten thousand enemies at the density of the first wave (10 on a disc of radius 4), where the game's
/// jumps settle within a second. At the density of the largest wave they never settle: BM_SimulationFrame/
/// 10000 keeps about two thirds of them jumping, which costs bare Box2D alone about a 60 Hz frame.
void BM_Crowd(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    BenchArena arena(n, 540, 960, 4.0f * std::sqrt(static_cast<float>(n) / 10.0f));
    simulate(state, arena);
}

/// The engine's cost of a resting object: crowds of 1,000 to 100,000 enemies at the density of the
/// first wave, where they settle within a second and sleep (three bodies stay awake: the vehicle, the
/// ball, the chaser). `own_us` is the frame less Box2D's own step in the engine's world: the engine's
/// and the game's share, which holds a fixed part (the rope, the interface) and whatever the engine
/// spends on objects that do nothing; `own_ns_per_object` divides it by the crowd. Past the fixed
/// part it must not grow with the crowd.
void BM_RestingCrowd(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    BenchArena arena(n, 540, 960, 4.0f * std::sqrt(static_cast<float>(n) / 10.0f));
    simulate(state, arena);
    state.counters["own_ns_per_object"] = state.counters["own_us"] * 1e3 / static_cast<double>(n);
}

BENCHMARK(BM_SimulationFrame)
    ->Arg(10)
    ->Arg(60)
    ->Arg(182)
    ->Arg(552)
    ->Arg(2000)
    ->Iterations(1200)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
// The crowd: ten thousand enemies must still simulate within a 60 Hz frame.
BENCHMARK(BM_SimulationFrame)->Arg(10000)->Iterations(300)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Crowd)->Arg(10000)->Iterations(600)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RestingCrowd)
    ->Arg(1000)
    ->Arg(3000)
    ->Arg(10000)
    ->Arg(30000)
    ->Arg(100000)
    ->Iterations(300)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

} // namespace
