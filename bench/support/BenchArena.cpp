#include "support/BenchArena.h"

#include "engine/audio/AudioSystem.h"
#include "engine/physics/Collider2D.h"
#include "engine/render/Display.h"
#include "game/modes/EnemyWaveController.h"
#include "support/SweepDriver.h"

#include <cmath>
#include <random>

using namespace game;

namespace fs = std::filesystem;

namespace {
/// The program's headless frame.
constexpr float kFrame = 1.0f / 60.0f;
/// The game's waves: 10 at radius 4, each 1.45 times larger than the last (whole enemies) with the
/// radius growing by a quarter of the first; waves stop growing past 500.
constexpr int kFirstWave = 10;
constexpr float kFirstRadius = 4.0f;
} // namespace

float BenchArena::radiusFor(int enemies) {
    int size = kFirstWave;
    float scale = 1.0f;
    while (size < enemies && size < 500) {
        size = static_cast<int>(static_cast<float>(size) * 1.45f);
        scale += 0.25f;
    }
    float radius = kFirstRadius * scale;
    if (enemies > size) radius *= std::sqrt(static_cast<float>(enemies) / static_cast<float>(size));
    return radius;
}

BenchArena::BenchArena(int enemies, int width, int height, float radius, bool window)
    : enemies_(enemies), radius_(radius > 0.0f ? radius : radiusFor(enemies)) {
    std::random_device rd;
    dir_ = fs::temp_directory_path() / ("towsmash-bench-" + std::to_string(rd()));
    fs::create_directories(dir_);
    prefs_ = dir_ / "prefs.sqlite3";
    engine::Engine::Options o;
    o.assetRoots = {TOWSMASH_SOURCE_ASSETS, TOWSMASH_GENERATED_ASSETS};
    o.prefsPath = prefs_.string();
    o.seed = 7;
    engine_ = std::make_unique<engine::Engine>(std::move(o));
    // The program's order: the stick first, then the display's routing that hands it to the joystick.
    engine_->addSystem(std::make_unique<SweepDriver>(engine::Vec2{0.0f, 1.0f}, 0.6f * radius_, 2.5f));
    display_ = engine_->addSystem(engine::Display::create(!window, width, height));
    engine_->input().setScreenSize(width, height);
    engine_->addSystem(engine::AudioSystem::create(engine::AudioSystem::Mode::Silent));
    engine_->loadSceneNow("Level Main");
    setUp();
}

BenchArena::~BenchArena() {
    engine_.reset();
    std::error_code ec;
    fs::remove_all(dir_, ec);
}

void BenchArena::setUp() {
    // Before the first frame, where the wave controller lays out its first wave.
    auto* waves = engine_->findComponent<EnemyWaveController>();
    waves->lastNumberOfEnemies = enemies_;
    waves->startRadius = radius_;
    float scale = radius_ / kFirstRadius;
    if (engine::GameObject* arena = waves->circleBackground.get()) arena->setLocalScale({scale, scale, 1.0f});
    if (engine::GameObject* vehicle = engine_->findWithTag("Player")) {
        vehicle->setPosition({0.0f, 1.0f - radius_ - 2.0f, 0.0f});
        // The vehicle drives through the wave rather than ending the run on its first enemy.
        for (auto* c : vehicle->getComponents<engine::Collider2D>())
            c->setEnabled(false);
    }
}

void BenchArena::frame() {
    engine_->input().beginFrame();
    engine_->frame(kFrame);
}

void BenchArena::frames(int n) {
    for (int i = 0; i < n; ++i)
        frame();
}

int BenchArena::liveEnemies() const {
    int n = 0;
    engine_->forEachActive([&](engine::GameObject& go) {
        n += go.tag() == "Obstacle";
        return true;
    });
    return n;
}

void BenchArena::reset(int warmUp) {
    engine_->loadSceneNow("Level Main");
    setUp();
    frames(warmUp);
}
