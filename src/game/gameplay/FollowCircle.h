#pragma once

#include "engine/core/Ref.h"
#include "engine/core/Vec3.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

namespace game {

/// Keeps its object at a fixed offset in the ball's frame, turning with the ball.
class FollowCircle final : public engine::Component {
    ENGINE_COMPONENT(FollowCircle)
public:
    /// The offset in the ball's frame (world units before the ball's scale).
    engine::Vec3 position;

    void OnStart() override;
    void OnFrame() override;

private:
    engine::Ref<engine::GameObject> circle;
};

} // namespace game
