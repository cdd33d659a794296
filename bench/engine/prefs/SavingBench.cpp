// Saving: one preference write on a file, and fifty smashes in one physics step with their coin writes.

#include "engine/prefs/Prefs.h"
#include "engine/scene/Assets.h"
#include "game/modes/EnemyWaveController.h"
#include "support/BenchArena.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <filesystem>
#include <vector>

using namespace game;

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

double percentile(std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(q * static_cast<double>(v.size())))];
}

/// One committed setInt on a preferences file in the temporary folder.
void BM_PrefsWrite(benchmark::State& state) {
    fs::path dir = fs::temp_directory_path() / "towsmash-bench-prefs";
    fs::create_directories(dir);
    fs::path path = dir / "prefs.sqlite3";
    std::vector<double> samples;
    {
        auto prefs = engine::Prefs::open(path.string());
        prefs->setInt("coin", 0);
        int i = 0;
        for (auto _ : state) {
            auto t0 = Clock::now();
            prefs->setInt("coin", ++i);
            double s = std::chrono::duration<double>(Clock::now() - t0).count();
            samples.push_back(s);
            state.SetIterationTime(s);
        }
    }
    double p50 = percentile(samples, 0.50) * 1e6, p99 = percentile(samples, 0.99) * 1e6;
    state.counters["p50_us"] = p50;
    state.counters["p99_us"] = p99;
    state.counters["p50_vs_30us"] = p50 / 30.0;
    state.counters["p99_vs_100us"] = p99 / 100.0;
    std::error_code ec;
    fs::remove_all(dir, ec);
}
BENCHMARK(BM_PrefsWrite)->Iterations(5000)->UseManualTime()->Unit(benchmark::kMicrosecond);

/// Fifty enemies appear on the ball: the next physics step smashes them all, each paying its coins
/// (a committed write), making its explosion and going away at the end of the frame.
void BM_FiftySmashesInOneStep(benchmark::State& state) {
    BenchArena arena(10);
    arena.frames(60);
    engine::Engine& e = arena.engine();
    engine::GameObject* enemy = e.assets().loadTemplate("enemies/Enemy");
    double total = 0.0;
    long wrong = 0;
    for (auto _ : state) {
        engine::GameObject* ball = e.findWithTag("Circle");
        for (int i = 0; i < 50; ++i)
            e.instantiate(*enemy, ball->position(), 0.0f);
        int before = EnemyWaveController::highScore;
        e.input().beginFrame();
        auto t0 = Clock::now();
        // A frame of exactly one physics step.
        e.frame(0.02f);
        double s = std::chrono::duration<double>(Clock::now() - t0).count();
        wrong += EnemyWaveController::highScore - before != 50;
        total += s;
        state.SetIterationTime(s);
        arena.frames(10);
    }
    if (wrong) state.SkipWithError("a step did not smash all fifty");
    state.counters["vs_3ms"] = total / static_cast<double>(state.iterations()) / 0.003;
}
BENCHMARK(BM_FiftySmashesInOneStep)->Iterations(50)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
