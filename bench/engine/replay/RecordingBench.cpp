// Recording every run: what a frame costs to record, beside a bare recorder, and how large a run's
// recording grows with the hands that play it.

#include "app/Autoplay.h"
#include "engine/ads/AdConfig.h"
#include "engine/ads/AdService.h"
#include "engine/audio/AudioSystem.h"
#include "engine/input/Input.h"
#include "engine/render/Display.h"
#include "engine/replay/FrameWriter.h"
#include "engine/replay/Recording.h"
#include "engine/replay/ReplayService.h"
#include "engine/replay/StreamCoder.h"
#include "engine/scene/Engine.h"
#include "engine/scene/EngineSystem.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr float kStep = 1.0f / 60.0f;
constexpr long kMinute = 60 * 60;

/// Keeps every frame's input as the recorder sees it.
struct Tap : engine::EngineSystem {
    std::vector<engine::Input>* frames;
    explicit Tap(std::vector<engine::Input>* f) : frames(f) {}
    void afterInput(engine::Engine& e) override { frames->push_back(e.input()); }
};

std::unique_ptr<engine::Engine> arena(std::uint32_t seed) {
    engine::Engine::Options o;
    o.assetRoots = {TOWSMASH_SOURCE_ASSETS, TOWSMASH_GENERATED_ASSETS};
    o.prefsPath = "";
    o.seed = seed;
    return std::make_unique<engine::Engine>(std::move(o));
}

/// `minutes` of the autoplay in the endless arena, each frame's input (the stick it gives changes
/// every frame: the most a recording ever has to keep).
std::vector<engine::Input> autoplayHands(long minutes) {
    std::vector<engine::Input> frames;
    auto e = arena(7);
    e->addSystem(std::make_unique<app::Autoplay>(7u));
    e->addSystem(std::make_unique<Tap>(&frames));
    e->addSystem(engine::Display::create(true, 540, 960));
    e->addSystem(engine::AudioSystem::create(engine::AudioSystem::Mode::Silent));
    e->addSystem(std::make_unique<engine::AdService>(
        *e, engine::AdConfig::load(engine::AdConfig::locate(TOWSMASH_SOURCE_ASSETS))));
    e->loadSceneNow("Level Main");
    for (long f = 0; f < minutes * kMinute; ++f) {
        e->input().beginFrame();
        e->frame(kStep);
    }
    return frames;
}

/// A phone player's thumb on the joystick: held for stretches of a few seconds, drifting a little
/// every frame, in pixels from the touch screen's fractions kept to sixteenths, as the display does.
std::vector<engine::Input> thumbHands(long minutes) {
    std::vector<engine::Input> frames;
    engine::Input in;
    for (long f = 0; f < minutes * kMinute; ++f) {
        in.beginFrame();
        const double t = static_cast<double>(f) / 60.0;
        const bool held = std::fmod(t, 7.0) < 6.2;
        const float fx = static_cast<float>(0.19 + 0.06 * std::cos(t * 0.9) + 0.01 * std::sin(t * 5.3));
        const float fy = static_cast<float>(0.89 + 0.05 * std::sin(t * 0.7) + 0.01 * std::cos(t * 4.1));
        const engine::Vec2 at{std::round(fx * 1080.0f * 16.0f) / 16.0f,
                              std::round(fy * 1920.0f * 16.0f) / 16.0f};
        if (held && !in.touchActive())
            in.touchDown(1, at);
        else if (held)
            in.touchMove(1, at);
        else if (in.touchActive())
            in.touchUp(1);
        if (held) in.noteHands();
        frames.push_back(in);
    }
    return frames;
}

/// The arrows scheme: a finger held on the left or the right half, changing sides every second or so.
std::vector<engine::Input> fingerHands(long minutes) {
    std::vector<engine::Input> frames;
    engine::Input in;
    for (long f = 0; f < minutes * kMinute; ++f) {
        in.beginFrame();
        const long side = (f / 67) % 3;
        if (f % 67 == 0) {
            in.releasePointer();
            if (side != 2) in.pressPointer({side == 0 ? 100.0f : 440.0f, 700.0f});
            in.noteHands();
        }
        frames.push_back(in);
    }
    return frames;
}

std::vector<engine::Input> hands(int which, long minutes) {
    switch (which) {
    case 0:
        return autoplayHands(minutes);
    case 1:
        return thumbHands(minutes);
    default:
        return fingerHands(minutes);
    }
}

const char* handsName(int which) {
    return which == 0 ? "autoplay" : which == 1 ? "thumb" : "finger";
}

/// What a careful programmer writes without a format: every frame whole, each field's bytes as they
/// are (the keys held by name), into one growing buffer.
class BareRecorder {
public:
    void add(float dt, const engine::Input& in) {
        put(dt);
        const std::uint8_t flags = static_cast<std::uint8_t>(in.pointerDown() | in.pointerUp() << 1 |
                                                             in.pointerHeld() << 2 | in.handsActive() << 3);
        put(flags);
        put(in.pointerPosition());
        put(in.wheel());
        put(in.screenWidth());
        put(in.screenHeight());
        put(in.keyboardStick());
        put(in.touchActive());
        for (const char* key : {"Left", "Right", "Up", "Down", "Escape", "Space", "Return"})
            put(static_cast<std::uint8_t>(in.keyHeld(key) | in.keyDown(key) << 1));
    }
    std::size_t size() const { return bytes_.size(); }

private:
    template <class T> void put(const T& v) {
        const std::size_t at = bytes_.size();
        bytes_.resize(at + sizeof v);
        std::memcpy(bytes_.data() + at, &v, sizeof v);
    }
    std::string bytes_;
};

/// The recorder's own work for one frame, as the program does it in the endless arena (its input
/// taken and packed, the frame before committed, a state check every 120 frames), beside the bare
/// recorder's; and the recording's size over ten minutes of these hands.
void BM_RecordFrame(benchmark::State& state) {
    const int which = static_cast<int>(state.range(0));
    const std::vector<engine::Input> frames = hands(which, 10);
    auto e = arena(3);
    auto* replays = e->addSystem(std::make_unique<engine::ReplayService>(*e));
    e->addSystem(engine::Display::create(true, 540, 960));
    e->loadSceneNow("Level Main");
    BareRecorder bare;
    double recording = 0.0, baseline = 0.0;
    std::size_t i = 0;
    for (auto _ : state) {
        e->input() = frames[i % frames.size()];
        e->time().beginFrame(kStep);
        float dt = kStep;
        const auto t0 = Clock::now();
        replays->beforeFrame(*e, dt);
        replays->afterInput(*e);
        replays->afterFrame(*e);
        const auto t1 = Clock::now();
        bare.add(dt, e->input());
        const auto t2 = Clock::now();
        recording += std::chrono::duration<double>(t1 - t0).count();
        baseline += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        ++i;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["record_ns"] = recording / n * 1e9;
    state.counters["bare_ns"] = baseline / n * 1e9;
    // Limit 1: recording costs no more than writing every frame whole would.
    state.counters["vs_bare"] = recording / baseline;
    engine::FrameWriter w;
    for (const auto& in : frames)
        w.add(kStep, in, {});
    state.counters["bytes_10min"] = static_cast<double>(w.size());
    state.counters["bare_bytes_10min"] = static_cast<double>(bare.size());
    state.SetLabel(handsName(which));
}
BENCHMARK(BM_RecordFrame)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Iterations(36000)
    ->UseManualTime()
    ->Unit(benchmark::kNanosecond);

/// How large a recording grows: 1, 10 and 30 minutes of each hands (the frames alone, packed, and the
/// whole recording as a file and as a link's text, with a real run's header and checks).
void BM_RecordingSize(benchmark::State& state) {
    const int which = static_cast<int>(state.range(0));
    const long minutes = state.range(1);
    const std::vector<engine::Input> frames = hands(which, minutes);
    engine::Recording r;
    for (auto _ : state) {
        engine::FrameWriter w;
        for (const auto& in : frames)
            w.add(kStep, in, {});
        r.version = engine::Recording::thisVersion();
        r.platform = engine::Recording::thisPlatform();
        r.scene = "Level Main";
        // The saved values a player's run starts with: some twenty keys.
        r.prefs = {{"coin", 12345},
                   {"highestScore", 212},
                   {"circleSize", 60},
                   {"level", 14},
                   {"selectedVehicle", std::string("Helicopter")},
                   {"selectedCircle", std::string("Orange")},
                   {"selectedMode", std::string("Dark")},
                   {"SelectedController", std::string("joystick")},
                   {"MusicEnabled", 1},
                   {"SoundEnabled", 1},
                   {"startMoneyGiven", 1},
                   {"isChallange", 0},
                   {"HelicopterIsBought", 1},
                   {"JetIsBought", 1},
                   {"levelCoinGiven", 1},
                   {"EnlargePowerupExists", 0},
                   {"SnowPowerupExists", 0}};
        r.kept = {"Audio"};
        r.frames = w.stream();
        r.frameCount = w.frames();
        r.checks.assign(static_cast<std::size_t>(r.frameCount / engine::Recording::kCheckEvery), 0x1234);
        r.finalHash = 1;
        benchmark::DoNotOptimize(r.frames.data());
    }
    state.counters["frames_bytes"] = static_cast<double>(r.frames.size());
    state.counters["packed_bytes"] = static_cast<double>(engine::StreamCoder::encode(r.frames).size());
    state.counters["file_bytes"] = static_cast<double>(r.toBytes().size());
    state.counters["link_chars"] = static_cast<double>(r.toText().size());
    state.SetLabel(std::string(handsName(which)) + ", " + std::to_string(minutes) + " min");
}
BENCHMARK(BM_RecordingSize)
    ->ArgsProduct({{0, 1, 2}, {1, 10, 30}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace
