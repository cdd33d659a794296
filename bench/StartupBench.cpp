// Start-up: the program from process start to its first frame of "Level Main", and a scene load.

#include "BenchArena.h"
#include "app/App.h"
#include "platform/AudioSystem.h"
#include "platform/Display.h"
#include "platform/Engine.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

/// Runs the game binary with these arguments and waits for it; its exit status.
int spawnGame(std::vector<std::string> args) {
    args.insert(args.begin(), TOWSMASH_BINARY);
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, TOWSMASH_BINARY, nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

/// From the fork to the exit of `towsmash ... --frames 1`: process start, libraries, engine, the
/// scene and its first frame. Windowed (the dummy video driver) the frame is drawn and presented.
void BM_ProcessStartToFirstFrame(benchmark::State& state) {
    const bool windowed = state.range(0) == 1;
    fs::path prefs = fs::temp_directory_path() / "towsmash-bench-startup.sqlite3";
    std::vector<std::string> args = {"--frames", "1", "--prefs", prefs.string(), "--size", "1080x1920"};
    if (!windowed) args.insert(args.begin(), "--headless");
    spawnGame(args); // the first run creates the preferences file, as the first launch does
    double total = 0.0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        int code = spawnGame(args);
        double s = std::chrono::duration<double>(Clock::now() - t0).count();
        if (code != 0) state.SkipWithError("the game did not exit with 0");
        total += s;
        state.SetIterationTime(s);
    }
    state.counters["vs_150ms"] = total / static_cast<double>(state.iterations()) / 0.150;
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
/// frame and the first drawing of it (which rasterises every sprite and text it shows).
void BM_InProcessStartToFirstDrawnFrame(benchmark::State& state) {
    double total = 0.0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        {
            engine::Engine::Options o;
            o.assetRoots = {TOWSMASH_SOURCE_ASSETS, TOWSMASH_GENERATED_ASSETS};
            engine::Engine e(std::move(o));
            auto* display = e.addSystem(engine::Display::create(true, 1080, 1920));
            e.input().setScreenSize(1080, 1920);
            e.addSystem(engine::AudioSystem::create(engine::AudioSystem::Mode::Silent));
            e.loadSceneNow("Level Main");
            e.input().beginFrame();
            e.frame(1.0f / 60.0f);
            display->draw(e);
            double s = std::chrono::duration<double>(Clock::now() - t0).count();
            total += s;
            state.SetIterationTime(s);
        }
    }
    state.counters["vs_150ms"] = total / static_cast<double>(state.iterations()) / 0.150;
}
BENCHMARK(BM_InProcessStartToFirstDrawnFrame)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

/// A restart: Engine::loadScene and the frame at whose end it applies, then the new scene's first frame.
void BM_SceneLoad(benchmark::State& state) {
    BenchArena arena(10);
    arena.frames(60);
    double loads = 0.0, withFirst = 0.0;
    for (auto _ : state) {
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
        arena.frames(30);
    }
    double n = static_cast<double>(state.iterations());
    state.counters["vs_20ms"] = loads / n / 0.020;
    state.counters["with_first_frame_ms"] = withFirst / n * 1e3;
}
BENCHMARK(BM_SceneLoad)->Iterations(50)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
