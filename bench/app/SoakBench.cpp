// Ten minutes of headless autoplay in the arena, as `towsmash --headless --autoplay --scene "Level Main"`
// plays (the program itself starts in the menu and taps its way there first): peak and growth of the
// resident memory, every simulated frame's time; then a hundred scene reloads; then the ten minutes
// again with the sound mixed, as `--audio-out` does (into /dev/null), for the path a device takes.
// Its own program, so the peak memory is the game's and not another benchmark's.
//
// With --draw, instead: ten minutes in the arena's late waves (every run starts at the wave of 552
// enemies, see LateWave) with every frame drawn on the software renderer into an off-screen surface,
// at 540x960 and then 1080x1920, each frame timed with its drawing, in wall-clock and in the main
// thread's processor time; and the four seconds after each crash of those ten minutes drawn at
// 1080x1920 (the camera pulling back, the crash panel fading in), a quicker look at the frames where
// the drawing costs most. With --window, the same ten minutes presented in a real window (run it under
// Xvfb with SDL_VIDEODRIVER=x11 and SDL_RENDER_DRIVER naming the renderer).

#include "app/Autoplay.h"
#include "engine/audio/AudioSystem.h"
#include "engine/render/Display.h"
#include "engine/replay/ReplayService.h"
#include "engine/scene/Engine.h"
#include "game/modes/EnemyWaveController.h"
#include "support/LateWave.h"
#include "support/ProcStatus.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <stdexcept>
#include <string_view>
#include <vector>

using namespace game;
using namespace app;

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

/// Reports the frames' summed time (seconds) as the iteration's, and returns it.
double reportTime(benchmark::State& state, const std::vector<double>& times) {
    double total = 0.0;
    for (double t : times)
        total += t;
    state.SetIterationTime(total);
    return total;
}

std::vector<double> sortedCopy(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    return times;
}

/// How a soak's frames are shown: not at all, drawn into an off-screen surface, or presented in a window.
enum class Shown { None, Offscreen, Window };

/// The program's headless set-up with autoplay, preferences in a fresh file; drawn, in the late waves.
struct Program {
    fs::path dir;
    std::unique_ptr<engine::Engine> engine;
    Autoplay* autoplay = nullptr;

    engine::Display* display = nullptr;
    bool draw = false;
    bool window = false;

    explicit Program(engine::AudioSystem::Mode sound = engine::AudioSystem::Mode::Silent, int width = 540,
                     int height = 960, Shown shown = Shown::None, bool late = false)
        : draw(shown != Shown::None), window(shown == Shown::Window) {
        dir = fs::temp_directory_path() / ("towsmash-soak-" + std::to_string(std::random_device{}()));
        fs::create_directories(dir);
        engine::Engine::Options o;
        o.assetRoots = {TOWSMASH_SOURCE_ASSETS, TOWSMASH_GENERATED_ASSETS};
        o.prefsPath = (dir / "prefs.sqlite3").string();
        o.seed = 1;
        engine = std::make_unique<engine::Engine>(std::move(o));
        if (late) engine->addSystem(std::make_unique<LateWave>());
        autoplay = engine->addSystem(std::make_unique<Autoplay>(1));
        // Every run recorded, as the program records it.
        engine->addSystem(std::make_unique<engine::ReplayService>(*engine));
        display = engine->addSystem(engine::Display::create(!window, width, height));
        if (window && display->headless()) throw std::runtime_error("no window could be opened");
        engine->input().setScreenSize(width, height);
        engine->addSystem(engine::AudioSystem::create(sound, "/dev/null"));
        engine->loadSceneNow("Level Main");
    }
    ~Program() {
        engine.reset();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    /// The main thread's processor time in seconds: on a machine shared with other work, the frame's
    /// own cost, without the time the thread waited for a core.
    static double cpuNow() {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
    }
    /// The main thread's processor time of the last frame's drawing, where frame() was given `cpu`.
    double drawCpu = 0.0;
    /// One frame; its time in seconds (and its processor time in `cpu`).
    double frame(double* cpu = nullptr) {
        auto t0 = Clock::now();
        double c0 = cpu ? cpuNow() : 0.0;
        engine->input().beginFrame();
        // A window's events are taken every frame, as the program does; the stick is the autoplay's.
        if (window) display->pollEvents(engine->input());
        engine->frame(1.0f / 60.0f);
        const double c1 = cpu ? cpuNow() : 0.0;
        if (draw) display->draw(*engine);
        if (cpu) {
            *cpu = cpuNow() - c0;
            drawCpu = cpuNow() - c1;
        }
        return std::chrono::duration<double>(Clock::now() - t0).count();
    }
};

/// Live enemies (active objects tagged "Obstacle").
int liveEnemies(engine::Engine& engine) {
    int n = 0;
    engine.forEachActive([&](engine::GameObject& go) {
        n += go.tag() == "Obstacle";
        return true;
    });
    return n;
}

void tenMinutes(benchmark::State& state, engine::AudioSystem::Mode sound, int width = 540, int height = 960,
                Shown shown = Shown::None) {
    constexpr long kMinute = 3600;
    // By hand, TOWSMASH_SOAK_MINUTES=2 gives a quicker look (growth is then minute 1 to the last).
    const char* asked = std::getenv("TOWSMASH_SOAK_MINUTES");
    const long minutes = asked && std::atol(asked) >= 2 ? std::atol(asked) : 10;
    const bool drawn = shown != Shown::None;
    for (auto _ : state) {
        std::unique_ptr<Program> made;
        try {
            made = std::make_unique<Program>(sound, width, height, shown, drawn);
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
            return;
        }
        Program& p = *made;
        std::vector<int> enemies;
        const bool trace = std::getenv("TOWSMASH_SOAK_TRACE") != nullptr;
        std::vector<double> times, cpu;
        cpu.reserve(minutes * kMinute);
        times.reserve(minutes * kMinute);
        double atMinute1 = 0.0, texturesPeak = 0.0;
        long smashes = 0;
        int lastScore = 0;
        for (long f = 1; f <= minutes * kMinute; ++f) {
            double c = 0.0;
            times.push_back(p.frame(&c));
            cpu.push_back(c);
            // By hand: TOWSMASH_SOAK_TRACE=1 prints every frame over 8 ms, and the memory every ten seconds.
            if (trace && (times.back() > 0.008 || f % 600 == 0))
                std::fprintf(stderr,
                             "frame %ld: %.1f ms (processor %.1f ms, drawing %.1f ms), resident %.1f MB, "
                             "textures %.1f MB\n",
                             f, times.back() * 1e3, c * 1e3, p.drawCpu * 1e3, ProcStatus::residentMb(),
                             static_cast<double>(p.display->textureBytes()) / 1048576.0);
            int score = EnemyWaveController::highScore;
            if (score > lastScore) smashes += score - lastScore;
            lastScore = score;
            if (f == kMinute) atMinute1 = ProcStatus::residentMb();
            if (drawn)
                texturesPeak =
                    std::max(texturesPeak, static_cast<double>(p.display->textureBytes()) / 1048576.0);
            // Once a second, outside the frame's time: how late a wave the minutes were spent in.
            if (f % 60 == 0) enemies.push_back(liveEnemies(*p.engine));
        }
        double atMinute10 = ProcStatus::residentMb();
        reportTime(state, times);
        const std::vector<double> sorted = sortedCopy(times);
        state.counters["peak_MB"] = ProcStatus::peakMb();
        state.counters["peak_vs_80MB"] = ProcStatus::peakMb() / 80.0;
        state.counters["rss_1min_MB"] = atMinute1;
        state.counters["rss_10min_MB"] = atMinute10;
        state.counters["growth_MB"] = atMinute10 - atMinute1;
        // The texture cache's highest (its own count of bytes): what the rasters held at most.
        if (drawn) state.counters["textures_peak_MB"] = texturesPeak;
        // Drawn, the cache of rasters and tiles settles over the first minute: 2 MB from there on.
        const double growthLimit = drawn ? 2.0 : 1.0;
        state.counters[drawn ? "growth_vs_2MB" : "growth_vs_1MB"] = (atMinute10 - atMinute1) / growthLimit;
        state.counters["worst_frame_ms"] = sorted.back() * 1e3;
        state.counters["worst_frame_at"] =
            static_cast<double>(std::max_element(times.begin(), times.end()) - times.begin() + 1);
        state.counters["worst_vs_16ms"] = sorted.back() / 0.016;
        std::sort(cpu.begin(), cpu.end());
        state.counters["cpu_p50_ms"] = cpu[cpu.size() / 2] * 1e3;
        state.counters["cpu_p99_ms"] = cpu[cpu.size() * 99 / 100] * 1e3;
        state.counters["cpu_worst_ms"] = cpu.back() * 1e3;
        state.counters["cpu_worst_vs_10ms"] = cpu.back() / 0.010;
        state.counters["cpu_over_8ms"] =
            static_cast<double>(std::count_if(cpu.begin(), cpu.end(), [](double t) { return t > 0.008; }));
        state.counters["cpu_over_16ms"] =
            static_cast<double>(std::count_if(cpu.begin(), cpu.end(), [](double t) { return t > 0.016; }));
        state.counters["p50_frame_ms"] = sorted[sorted.size() / 2] * 1e3;
        state.counters["p99_frame_ms"] = sorted[sorted.size() * 99 / 100] * 1e3;
        state.counters["p99_9_frame_ms"] = sorted[sorted.size() * 999 / 1000] * 1e3;
        state.counters["frames_over_16ms"] = static_cast<double>(
            std::count_if(times.begin(), times.end(), [](double t) { return t > 0.016; }));
        state.counters["frames_over_8ms"] = static_cast<double>(
            std::count_if(times.begin(), times.end(), [](double t) { return t > 0.008; }));
        state.counters["smashes"] = static_cast<double>(smashes);
        state.counters["crashes"] = p.autoplay->crashes();
        std::sort(enemies.begin(), enemies.end());
        state.counters["enemies_min"] = enemies.front();
        state.counters["enemies_p10"] = enemies[enemies.size() / 10];
        state.counters["enemies_p50"] = enemies[enemies.size() / 2];
        state.counters["enemies_max"] = enemies.back();
    }
}

void BM_TenMinuteAutoplay(benchmark::State& state) {
    tenMinutes(state, engine::AudioSystem::Mode::Silent);
}

void BM_TenMinuteDrawnAutoplay(benchmark::State& state) {
    // Each size's peak is its own (Linux: "5" resets VmHWM).
    std::ofstream("/proc/self/clear_refs") << "5";
    const int width = static_cast<int>(state.range(0));
    tenMinutes(state, engine::AudioSystem::Mode::Silent, width, width * 16 / 9, Shown::Offscreen);
}

void BM_TenMinuteWindowedAutoplay(benchmark::State& state) {
    std::ofstream("/proc/self/clear_refs") << "5";
    const int width = static_cast<int>(state.range(0));
    tenMinutes(state, engine::AudioSystem::Mode::Silent, width, width * 16 / 9, Shown::Window);
}

/// The frames after each crash of the ten minutes, drawn: the run is played headless once to find
/// where the crashes fall (drawing never changes the simulation), then again with the two seconds
/// before each crash drawn untimed (so the rasters of play are in) and the four seconds after it timed.
void BM_DrawnCrashes(benchmark::State& state) {
    constexpr long kFrames = 36000, kBefore = 120, kAfter = 240;
    const int width = static_cast<int>(state.range(0)), height = width * 16 / 9;
    std::vector<long> crashes;
    {
        Program find(engine::AudioSystem::Mode::Silent, width, height, Shown::None, true);
        for (long f = 1; f <= kFrames; ++f) {
            int before = find.autoplay->crashes();
            find.frame();
            if (find.autoplay->crashes() > before) crashes.push_back(f);
        }
    }
    for (auto _ : state) {
        Program p(engine::AudioSystem::Mode::Silent, width, height, Shown::Offscreen, true);
        p.draw = false;
        std::vector<double> times, cpu;
        std::size_t next = 0;
        for (long f = 1; f <= kFrames && next < crashes.size(); ++f) {
            const long crash = crashes[next];
            p.draw = f >= crash - kBefore;
            double c = 0.0;
            double t = p.frame(&c);
            if (f >= crash) {
                times.push_back(t);
                cpu.push_back(c);
                // By hand: TOWSMASH_SOAK_TRACE=1 prints every frame over 8 ms, by its crash.
                if (t > 0.008 && std::getenv("TOWSMASH_SOAK_TRACE"))
                    std::fprintf(stderr, "crash %zu (frame %ld) + %ld: %.1f ms (processor %.1f ms)\n",
                                 next + 1, crash, f - crash, t * 1e3, c * 1e3);
            }
            if (f == crash + kAfter - 1) ++next;
        }
        const double total = reportTime(state, times);
        const std::vector<double> sorted = sortedCopy(times);
        std::sort(cpu.begin(), cpu.end());
        state.counters["crashes"] = static_cast<double>(crashes.size());
        state.counters["mean_frame_ms"] = total / static_cast<double>(times.size()) * 1e3;
        state.counters["p99_frame_ms"] = sorted[sorted.size() * 99 / 100] * 1e3;
        state.counters["worst_frame_ms"] = sorted.back() * 1e3;
        state.counters["frames_over_8ms"] = static_cast<double>(
            std::count_if(times.begin(), times.end(), [](double t) { return t > 0.008; }));
        state.counters["cpu_worst_ms"] = cpu.back() * 1e3;
        state.counters["cpu_over_8ms"] =
            static_cast<double>(std::count_if(cpu.begin(), cpu.end(), [](double t) { return t > 0.008; }));
    }
}

void BM_HundredSceneReloads(benchmark::State& state) {
    for (auto _ : state) {
        Program p;
        for (int i = 0; i < 600; ++i)
            p.frame();
        double before = 0.0, worst = 0.0;
        for (int reload = 1; reload <= 100; ++reload) {
            p.engine->loadScene("Level Main");
            for (int i = 0; i < 60; ++i)
                worst = std::max(worst, p.frame());
            // Measured after the tenth, once every cache the scenes fill is full.
            if (reload == 10) before = ProcStatus::residentMb();
        }
        double after = ProcStatus::residentMb();
        state.counters["rss_after_10_MB"] = before;
        state.counters["rss_after_100_MB"] = after;
        state.counters["growth_MB"] = after - before;
        state.counters["growth_vs_1MB"] = (after - before) / 1.0;
        state.counters["worst_frame_ms"] = worst * 1e3;
    }
}
void BM_TenMinuteAutoplayWithSound(benchmark::State& state) {
    // The peak so far is the silent runs'; this run's own starts here (Linux: "5" resets VmHWM).
    std::ofstream("/proc/self/clear_refs") << "5";
    tenMinutes(state, engine::AudioSystem::Mode::RenderToFile);
}
} // namespace

int main(int argc, char** argv) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("ALSOFT_DRIVERS", "null", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    bool draw = false, window = false;
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--draw")
            draw = true;
        else if (std::string_view(argv[i]) == "--window")
            window = true;
        else
            args.push_back(argv[i]);
    }
    // A drawn soak at both sizes.
    const auto drawnSoak = [](const char* name, void (*run)(benchmark::State&)) {
        benchmark::RegisterBenchmark(name, run)
            ->ArgName("width")
            ->Arg(540)
            ->Arg(1080)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kSecond);
    };
    if (window) {
        // Frames go as fast as they can, as off-screen: the game's window waits for the display between
        // presents (SDL simulates that wait where the renderer cannot), which is no cost of the frame's.
        setenv("SDL_RENDER_VSYNC", "0", 0);
        drawnSoak("BM_TenMinuteWindowedAutoplay", BM_TenMinuteWindowedAutoplay);
    } else if (draw) {
        drawnSoak("BM_TenMinuteDrawnAutoplay", BM_TenMinuteDrawnAutoplay);
        benchmark::RegisterBenchmark("BM_DrawnCrashes", BM_DrawnCrashes)
            ->ArgName("width")
            ->Arg(1080)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    } else {
        benchmark::RegisterBenchmark("BM_TenMinuteAutoplay", BM_TenMinuteAutoplay)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kSecond);
        benchmark::RegisterBenchmark("BM_HundredSceneReloads", BM_HundredSceneReloads)
            ->Iterations(1)
            ->Unit(benchmark::kSecond);
        // Last, so the figures above stay those of a program that never mixed sound.
        benchmark::RegisterBenchmark("BM_TenMinuteAutoplayWithSound", BM_TenMinuteAutoplayWithSound)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kSecond);
    }
    int n = static_cast<int>(args.size());
    benchmark::Initialize(&n, args.data());
    if (benchmark::ReportUnrecognizedArguments(n, args.data())) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
