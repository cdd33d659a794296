#pragma once

#include "engine/scene/Component.h"

namespace game {

/// The challenge level's controller. For now it only holds the level's kill counter, which every smash
/// raises and the HUD reads.
class EnemyController final : public engine::Component {
    ENGINE_COMPONENT(EnemyController)
public:
    /// Enemies smashed in the current challenge level; process-wide, kept across scene loads.
    static float enemiesKilled;
};

} // namespace game
