#pragma once

#include "engine/scene/Component.h"

namespace game {

/// The challenge level's clock. For now it only holds the time left, which the HUD reads.
class MyTime final : public engine::Component {
    ENGINE_COMPONENT(MyTime)
public:
    /// Seconds left in the current challenge level; process-wide, kept across scene loads.
    static float timeLeft;
};

} // namespace game
