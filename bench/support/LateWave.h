#pragma once

#include "engine/scene/EngineSystem.h"

/// Starts every run of the endless arena at its late waves: each time the arena is loaded (the program's
/// start, every restart), its first wave is the one the game reaches after eleven cleared waves (552
/// enemies on the disc of radius 15, wave number 12, the arena grown to that wave's scale), and play goes
/// on from there as the game's own rules take it (then waves of 500). Only the wave controller's values
/// are set, through its fields, before and after its start; none of the game's code changes.
class LateWave : public engine::EngineSystem {
public:
    void sceneLoaded(engine::Engine& engine) override;
    void afterInput(engine::Engine& engine) override;
    void afterFrame(engine::Engine& engine) override;

    /// The first wave the game's rules make of at least 500 enemies, from the scene's first wave.
    static int lateWaveSize(int firstWave);

private:
    bool loaded_ = false;
    bool started_ = false;
    int wave_ = 1;
    float scale_ = 1.0f;
    float startRadius_ = 0.0f;
};
