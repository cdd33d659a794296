// One drawn frame at 1080x1920 with the software renderer while a wave fills the view, against bare
// SDL2 drawing the same quads and text.

#include "engine/render/BareDraw.h"
#include "engine/render/Display.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/Engine.h"
#include "support/BenchArena.h"

#include <benchmark/benchmark.h>
#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

void BM_DrawFrame(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const bool backdrop = state.range(1) == 1;
    constexpr int kWidth = 1080, kHeight = 1920;
    BenchArena arena(n, kWidth, kHeight);
    // Into the wave, so the view is as full as the wave makes it; then one frame drawn to warm the caches.
    arena.frames(240);
    // The arena's backdrop grows with the waves until it is many screens wide; without it, what is left
    // is what the enemies cost.
    if (!backdrop)
        if (auto* sprite =
                arena.engine().findByPath("/Arena/Backdrop")->getComponent<engine::SpriteRenderer>())
            sprite->setEnabled(false);
    // Rasters (and, after a second of drawing, the sprites' atlases of turns) are made on a worker
    // thread: the frames timed are drawn with all of them in, as after the first second of play.
    for (int i = 0; i < 70; ++i) {
        arena.display().draw(arena.engine());
        arena.display().finishRasters();
    }
    arena.display().draw(arena.engine());
    BareDraw bare(arena.engine(), arena.display(), kWidth, kHeight);
    bare.draw();
    double engineTotal = 0.0, bareTotal = 0.0;
    long frames = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        arena.display().draw(arena.engine());
        auto t1 = Clock::now();
        bare.draw();
        auto t2 = Clock::now();
        double e = std::chrono::duration<double>(t1 - t0).count();
        engineTotal += e;
        bareTotal += std::chrono::duration<double>(t2 - t1).count();
        ++frames;
        state.SetIterationTime(e);
    }
    state.counters["enemies"] = n;
    state.counters["quads"] = bare.quads();
    state.counters["texts"] = bare.texts();
    state.counters["draw_calls"] = arena.display().drawCalls();
    state.counters["bare_us"] = bareTotal / static_cast<double>(frames) * 1e6;
    state.counters["vs_bare"] = engineTotal / bareTotal;
    state.counters["vs_bare_limit"] = 1.3;
}

BENCHMARK(BM_DrawFrame)
    ->ArgNames({"enemies", "backdrop"})
    ->ArgsProduct({{10, 60, 182, 552, 2000}, {1, 0}})
    ->Iterations(10)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

} // namespace
