// Start-up: the program from process start to its first complete presented frame (the main menu,
// where every launch starts), in-process to the first drawn frame of "Level Main", and a scene load.

#include "app/App.h"
#include "engine/audio/AudioSystem.h"
#include "engine/render/Display.h"
#include "engine/scene/Engine.h"
#include "support/BenchArena.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace app;

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

/// Runs `binary` with these arguments and waits for it; its exit status. With `complete`, its standard
/// output is read, and the seconds from the start to the line that says its first complete frame was
/// presented ("complete frame N") go there (-1 without one); without, its output is dropped.
int spawn(const char* binary, std::vector<std::string> args, double* complete = nullptr) {
    args.insert(args.begin(), binary);
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    int out[2] = {-1, -1};
    if (complete && pipe(out) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (complete) {
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        posix_spawn_file_actions_addclose(&actions, out[1]);
    } else {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    }
    const auto t0 = Clock::now();
    pid_t pid = 0;
    int made = posix_spawn(&pid, binary, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (complete) {
        close(out[1]);
        *complete = -1.0;
        std::string seen;
        char buffer[512];
        ssize_t n = 0;
        while (made == 0 && (n = read(out[0], buffer, sizeof buffer)) > 0) {
            seen.append(buffer, static_cast<std::size_t>(n));
            if (*complete < 0.0 && seen.find("complete frame ") != std::string::npos)
                *complete = std::chrono::duration<double>(Clock::now() - t0).count();
        }
        close(out[0]);
    }
    if (made != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int spawnGame(std::vector<std::string> args, double* complete = nullptr) {
    return spawn(TOWSMASH_BINARY, std::move(args), complete);
}

/// Headless, from the fork to the exit of `towsmash --headless --frames 1`: process start, libraries,
/// engine, the scene and its first frame, nothing drawn. Windowed (the dummy video driver, unless
/// SDL_VIDEODRIVER and DISPLAY name a real display), from the fork to the first presented complete
/// frame: the menu drawn with every image from its own raster (`--quit-at-complete-frame`). bare_ms is
/// the same for the bare SDL2 window (bench/app/BareWindow.cpp) opening the same window and presenting
/// its first frame, run after each start of the game: the floor that the connection to the display and
/// the renderer's context set; fair_ms the fair window's, which also opens a sound context and draws a
/// full-window texture. The game is held to 1.25 times the bare window.
void BM_ProcessStartToFirstFrame(benchmark::State& state) {
    const bool windowed = state.range(0) == 1;
    fs::path prefs = fs::temp_directory_path() / "towsmash-bench-startup.sqlite3";
    std::vector<std::string> args = {"--prefs", prefs.string(), "--size", "1080x1920"};
    if (windowed) {
        // Ten seconds at most, should a frame never come complete.
        for (const char* a : {"--quit-at-complete-frame", "--frames", "600"})
            args.emplace_back(a);
    } else {
        for (const char* a : {"--headless", "--frames", "1"})
            args.emplace_back(a);
    }
    spawnGame(args); // the first run creates the preferences file, as the first launch does
    double total = 0.0, bare = 0.0, fair = 0.0;
    for (auto _ : state) {
        double s = 0.0;
        if (windowed) {
            int code = spawnGame(args, &s);
            if (code != 0 || s < 0.0) state.SkipWithError("the game presented no complete frame");
            double b = 0.0, f = 0.0;
            if (spawn(TOWSMASH_BARE_WINDOW_BINARY, {"1080x1920", "0"}, &b) != 0 || b < 0.0)
                state.SkipWithError("the bare window presented no frame");
            if (spawn(TOWSMASH_BARE_WINDOW_BINARY, {"--fair", "1080x1920", "0"}, &f) != 0 || f < 0.0)
                state.SkipWithError("the fair window presented no frame");
            bare += b;
            fair += f;
        } else {
            auto t0 = Clock::now();
            if (spawnGame(args) != 0) state.SkipWithError("the game did not exit with 0");
            s = std::chrono::duration<double>(Clock::now() - t0).count();
        }
        total += s;
        state.SetIterationTime(s);
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["vs_150ms"] = total / n / 0.150;
    if (windowed) {
        state.counters["bare_ms"] = bare / n * 1e3;
        state.counters["fair_ms"] = fair / n * 1e3;
        state.counters["vs_bare"] = total / bare;
        state.counters["vs_bare_limit"] = 1.25;
        state.counters["vs_fair"] = total / fair;
    }
    std::error_code ec;
    for (const char* suffix : {"", "-wal", "-shm"})
        fs::remove(prefs.string() + suffix, ec);
}
BENCHMARK(BM_ProcessStartToFirstFrame)
    ->ArgName("windowed")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

/// Inside the process, as runTowSmash does it: the engine, the display, sound, the scene, its first
/// frame and the first drawing of it. The sprites are rasterised on a worker thread from the scene's
/// load on, so the first frame shows what is ready; complete_ms is the time until a frame with every
/// sprite drawn from its own raster.
void BM_InProcessStartToFirstDrawnFrame(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0)), height = width * 16 / 9;
    double total = 0.0, engineTime = 0.0, loadTime = 0.0, frameTime = 0.0, drawTime = 0.0, complete = 0.0;
    auto since = [](Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); };
    for (auto _ : state) {
        auto t0 = Clock::now();
        {
            engine::Engine::Options o;
            o.assetRoots = {TOWSMASH_SOURCE_ASSETS, TOWSMASH_GENERATED_ASSETS};
            engine::Engine e(std::move(o));
            auto* display = e.addSystem(engine::Display::create(true, width, height));
            e.input().setScreenSize(width, height);
            e.addSystem(engine::AudioSystem::create(engine::AudioSystem::Mode::Silent));
            engineTime += since(t0);
            auto t1 = Clock::now();
            e.loadSceneNow("Level Main");
            loadTime += since(t1);
            auto t2 = Clock::now();
            e.input().beginFrame();
            e.frame(1.0f / 60.0f);
            frameTime += since(t2);
            auto t3 = Clock::now();
            display->draw(e);
            drawTime += since(t3);
            double s = since(t0);
            total += s;
            state.SetIterationTime(s);
            display->finishRasters();
            display->draw(e);
            complete += since(t0);
        }
    }
    double n = static_cast<double>(state.iterations());
    state.counters["vs_150ms"] = total / n / 0.150;
    state.counters["engine_ms"] = engineTime / n * 1e3;
    state.counters["scene_ms"] = loadTime / n * 1e3;
    state.counters["frame_ms"] = frameTime / n * 1e3;
    state.counters["first_draw_ms"] = drawTime / n * 1e3;
    state.counters["complete_ms"] = complete / n * 1e3;
}
BENCHMARK(BM_InProcessStartToFirstDrawnFrame)
    ->ArgName("width")
    ->Arg(540)
    ->Arg(1080)
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

/// A restart: Engine::loadScene and the frame at whose end it applies (the old scene goes, the new one
/// is made), then the new scene's first frame. The old scene holds a wave of the given size, as after a
/// crash in a late wave.
void BM_SceneLoad(benchmark::State& state) {
    BenchArena arena(static_cast<int>(state.range(0)));
    double loads = 0.0, withFirst = 0.0;
    for (auto _ : state) {
        arena.reset(30);
        auto t0 = Clock::now();
        arena.engine().loadScene("Level Main");
        arena.frame();
        auto t1 = Clock::now();
        arena.frame();
        auto t2 = Clock::now();
        double s = std::chrono::duration<double>(t1 - t0).count();
        loads += s;
        withFirst += std::chrono::duration<double>(t2 - t0).count();
        state.SetIterationTime(s);
    }
    double n = static_cast<double>(state.iterations());
    state.counters["vs_20ms"] = loads / n / 0.020;
    state.counters["with_first_frame_ms"] = withFirst / n * 1e3;
}
BENCHMARK(BM_SceneLoad)
    ->ArgName("enemies")
    ->Arg(10)
    ->Arg(552)
    ->Iterations(30)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SceneLoad)
    ->ArgName("enemies")
    ->Arg(10000)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
