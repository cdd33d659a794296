#pragma once

#include "engine/core/Ref.h"
#include "engine/core/Vec2.h"
#include "engine/scene/EngineSystem.h"
#include "engine/scene/GameObject.h"

/// Steers the vehicle through the real input path (the stick the on-screen joystick reads) after a
/// point that goes round the wave's disc, so the ball keeps sweeping through the enemies at a steady
/// pace. Cheaper and steadier than the autoplay, so a benchmark measures the game, not the driver.
class SweepDriver : public engine::EngineSystem {
public:
    /// Chases a point `radius` from `centre` going round at `speed` world units per second.
    SweepDriver(engine::Vec2 centre, float radius, float speed);
    void afterInput(engine::Engine& engine) override;

private:
    engine::Vec2 centre_;
    float radius_;
    float speed_;
    /// Found once per scene: a search through every enemy each frame would be timed as the game's.
    engine::Ref<engine::GameObject> vehicle_;
};
