// One drawn frame at 1080x1920 with the software renderer while a wave fills the view, against a careful
// bare SDL2 program drawing the same frame (BareDraw) and against the copy floor: a clear and one
// opaque full-screen copy.

#include "engine/audio/AudioSystem.h"
#include "engine/render/BareDraw.h"
#include "engine/render/Camera.h"
#include "engine/render/Display.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "support/BenchArena.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>

// Under callgrind (--collect-atstart=no), only the engine's timed frames are counted.
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define TIMED_DRAW_BEGIN() CALLGRIND_TOGGLE_COLLECT
#define TIMED_DRAW_END() CALLGRIND_TOGGLE_COLLECT
#else
#define TIMED_DRAW_BEGIN()
#define TIMED_DRAW_END()
#endif

namespace {

using Clock = std::chrono::steady_clock;

/// Frames timed: 10, or TOWSMASH_DRAW_FRAMES (more, to profile the drawing with perf).
int framesTimed() {
    const char* n = std::getenv("TOWSMASH_DRAW_FRAMES");
    return n && std::atoi(n) > 0 ? std::atoi(n) : 10;
}

/// The arena 240 frames into its wave, so the view is as full as the wave makes it, with or without
/// its backdrop (which grows with the waves until it is many screens wide; without it, what is left is
/// what the enemies cost), drawn until every raster and atlas of turns is in, as after the first second
/// of play (they are made on a worker thread).
void intoTheWave(BenchArena& arena, bool backdrop) {
    arena.frames(240);
    if (!backdrop)
        if (auto* sprite =
                arena.engine().findByPath("/Arena/Backdrop")->getComponent<engine::SpriteRenderer>())
            sprite->setEnabled(false);
    for (int i = 0; i < 70; ++i) {
        arena.display().draw(arena.engine());
        arena.display().finishRasters();
    }
}

void BM_DrawFrame(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const bool backdrop = state.range(1) == 1;
    constexpr int kWidth = 1080, kHeight = 1920;
    BenchArena arena(n, kWidth, kHeight);
    intoTheWave(arena, backdrop);
    // One more frame drawn to warm the caches.
    arena.display().draw(arena.engine());
    BareDraw bare(arena.engine(), arena.display(), kWidth, kHeight);
    bare.draw();
    // By hand: TOWSMASH_DRAW_SHOTS=DIR writes the engine's frame and the bare program's, to compare.
    if (const char* dir = std::getenv("TOWSMASH_DRAW_SHOTS")) {
        const std::filesystem::path name = std::to_string(n) + (backdrop ? "" : "-nobackdrop");
        arena.display().saveScreenshot((dir / name).string() + "-engine.png");
        bare.saveShot((dir / name).string() + "-bare.png");
    }
    bare.drawFloor();
    double engineTotal = 0.0, bareTotal = 0.0, floorTotal = 0.0;
    long frames = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        TIMED_DRAW_BEGIN();
        arena.display().draw(arena.engine());
        TIMED_DRAW_END();
        auto t1 = Clock::now();
        bare.draw();
        auto t2 = Clock::now();
        bare.drawFloor();
        auto t3 = Clock::now();
        double e = std::chrono::duration<double>(t1 - t0).count();
        engineTotal += e;
        bareTotal += std::chrono::duration<double>(t2 - t1).count();
        floorTotal += std::chrono::duration<double>(t3 - t2).count();
        ++frames;
        state.SetIterationTime(e);
    }
    const auto drawn = static_cast<double>(frames);
    state.counters["enemies"] = n;
    state.counters["copies"] = bare.copies();
    state.counters["texts"] = bare.texts();
    state.counters["draw_calls"] = arena.display().drawCalls();
    state.counters["bare_us"] = bareTotal / drawn * 1e6;
    state.counters["floor_us"] = floorTotal / drawn * 1e6;
    state.counters["vs_bare"] = engineTotal / bareTotal;
    state.counters["vs_bare_limit"] = 1.3;
    state.counters["vs_floor"] = engineTotal / floorTotal;
    state.counters["vs_floor_limit"] = 2.5;
}

BENCHMARK(BM_DrawFrame)
    ->ArgNames({"enemies", "backdrop"})
    ->ArgsProduct({{10, 60, 182, 552, 2000}, {1, 0}})
    ->Iterations(framesTimed())
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

/// The same frame in a window, drawn and presented, on the renderer SDL picks there (SDL_RENDER_DRIVER:
/// OpenGL on Mesa's llvmpipe, or its software renderer), under a real display (SDL_VIDEODRIVER=x11
/// and DISPLAY; vsync off, as the window's wait for the display is no cost of the frame's). The
/// present waits for the frame's drawing (Mesa's llvmpipe finishes it to copy it to the window), so
/// each frame's time is the whole frame's.
void BM_DrawFrameInWindow(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    constexpr int kWidth = 1080, kHeight = 1920;
    setenv("SDL_RENDER_VSYNC", "0", 0);
    BenchArena arena(n, kWidth, kHeight, 0.0f, true);
    if (arena.display().headless()) {
        state.SkipWithError("no display: run under Xvfb with SDL_VIDEODRIVER=x11");
        return;
    }
    intoTheWave(arena, true);
    arena.display().draw(arena.engine());
    double total = 0.0, worst = 0.0;
    long frames = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        arena.display().draw(arena.engine());
        double s = std::chrono::duration<double>(Clock::now() - t0).count();
        total += s;
        worst = std::max(worst, s);
        ++frames;
        state.SetIterationTime(s);
    }
    state.SetLabel(arena.display().rendererName());
    state.counters["mean_frame_ms"] = total / static_cast<double>(frames) * 1e3;
    state.counters["worst_frame_ms"] = worst * 1e3;
}

BENCHMARK(BM_DrawFrameInWindow)
    ->ArgName("enemies")
    ->Arg(552)
    ->Iterations(framesTimed() * 3)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

/// The camera pulling back as after a crash (half a unit a frame, from 12 to 60): every sprite's size
/// changes every frame, so everything is drawn scaled from rasters of a frame or more before.
void BM_DrawPullBack(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    constexpr int kWidth = 1080, kHeight = 1920;
    BenchArena arena(n, kWidth, kHeight);
    intoTheWave(arena, state.range(1) == 1);
    engine::Camera* camera = engine::Camera::main(arena.engine());
    double worst = 0.0, total = 0.0;
    long frames = 0;
    for (auto _ : state) {
        for (float size = 12.0f; size <= 60.0f; size += 0.5f) {
            camera->orthographicSize = size;
            auto t0 = Clock::now();
            arena.display().draw(arena.engine());
            double s = std::chrono::duration<double>(Clock::now() - t0).count();
            worst = std::max(worst, s);
            total += s;
            ++frames;
        }
        state.SetIterationTime(total);
        camera->orthographicSize = 12.0f;
    }
    state.counters["mean_frame_ms"] = total / static_cast<double>(frames) * 1e3;
    state.counters["worst_frame_ms"] = worst * 1e3;
}

BENCHMARK(BM_DrawPullBack)
    ->ArgNames({"enemies", "backdrop"})
    ->ArgsProduct({{60, 552}, {1, 0}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

/// The main menu drawn at 1080x1920 on the software renderer: at rest, with the settings panel open
/// over it (a dimmed screen and a large panel), and in the 0.6 s of its opening, when a full-screen
/// cover fades out over it. Every raster is made before the frames timed, as after the first second.
void BM_DrawMenu(benchmark::State& state) {
    namespace fs = std::filesystem;
    const int what = static_cast<int>(state.range(0));
    constexpr int kWidth = 1080, kHeight = 1920;
    const fs::path dir =
        fs::temp_directory_path() / ("towsmash-menu-" + std::to_string(std::random_device{}()));
    fs::create_directories(dir);
    {
        engine::Engine::Options o;
        o.assetRoots = {TOWSMASH_SOURCE_ASSETS, TOWSMASH_GENERATED_ASSETS};
        o.prefsPath = (dir / "prefs.sqlite3").string();
        o.seed = 7;
        engine::Engine engine(std::move(o));
        auto* display = engine.addSystem(engine::Display::create(true, kWidth, kHeight));
        engine.input().setScreenSize(kWidth, kHeight);
        engine.addSystem(engine::AudioSystem::create(engine::AudioSystem::Mode::Silent));
        engine.loadSceneNow("Main Menu");
        auto frame = [&] {
            engine.input().beginFrame();
            engine.frame(1.0f / 60.0f);
        };
        // The opening is timed from the first frame on, with the rasters of the first frame made.
        frame();
        display->draw(engine);
        display->finishRasters();
        if (what != 1) {
            for (int i = 0; i < 70; ++i) {
                frame();
                display->draw(engine);
                display->finishRasters();
            }
            if (what == 2) {
                engine.findByPath("/Canvas/SettingsPanel")->setActive(true);
                for (int i = 0; i < 70; ++i) {
                    frame();
                    display->draw(engine);
                    display->finishRasters();
                }
            }
        }
        double worst = 0.0, total = 0.0;
        long frames = 0;
        for (auto _ : state) {
            // The opening's frames one after another; the resting menu's the same frame again.
            if (what == 1) frame();
            auto t0 = Clock::now();
            display->draw(engine);
            double s = std::chrono::duration<double>(Clock::now() - t0).count();
            if (what == 1) display->finishRasters();
            worst = std::max(worst, s);
            total += s;
            ++frames;
            state.SetIterationTime(s);
        }
        state.counters["mean_frame_ms"] = total / static_cast<double>(frames) * 1e3;
        state.counters["worst_frame_ms"] = worst * 1e3;
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
}

BENCHMARK(BM_DrawMenu)
    ->ArgName("rest0_opening1_settings2")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Iterations(36)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

} // namespace
