#pragma once

#include "engine/scene/Engine.h"

#include <filesystem>
#include <memory>

namespace engine {
class Display;
}

/// The endless arena as the program runs it (display routing, silent sound, preferences in a file),
/// with a first wave of a chosen size laid out as densely as the game lays out a wave of that size,
/// and a vehicle that cannot crash swept through it by a SweepDriver.
class BenchArena {
public:
    /// `enemies` in the first wave; a `width` x `height` pixel headless display (with `window`, a
    /// window, where SDL_VIDEODRIVER and DISPLAY name a display); the wave's disc of `radius` (0: the
    /// radius the game gives a wave of that size).
    explicit BenchArena(int enemies, int width = 540, int height = 960, float radius = 0.0f,
                        bool window = false);
    ~BenchArena();

    engine::Engine& engine() { return *engine_; }
    engine::Display& display() { return *display_; }
    /// One program frame of 1/60 s (input polled, the engine frame).
    void frame();
    void frames(int n);
    /// Enemies alive now (active objects tagged "Obstacle").
    int liveEnemies() const;
    /// Loads the arena afresh with a full wave, and plays `warmUp` frames.
    void reset(int warmUp);
    /// The radius of the wave's disc (world units).
    float discRadius() const { return radius_; }
    /// The preferences file.
    const std::filesystem::path& prefsPath() const { return prefs_; }

    /// The disc radius the game gives the wave that first reaches `enemies` (4 for the first wave,
    /// growing with the arena); past the game's largest wave, the density of that wave.
    static float radiusFor(int enemies);

private:
    void setUp();

    int enemies_;
    float radius_;
    std::filesystem::path dir_;
    std::filesystem::path prefs_;
    std::unique_ptr<engine::Engine> engine_;
    engine::Display* display_ = nullptr;
};
