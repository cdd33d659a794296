#pragma once

#include "engine/scene/Component.h"

namespace game {

/// Removes a short-lived effect object 2 seconds of game time after it was created.
class Explosion final : public engine::Component {
    ENGINE_COMPONENT(Explosion)
public:
    void OnCreate() override;
};

} // namespace game
