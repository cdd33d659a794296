#pragma once

#include "engine/core/Ref.h"
#include "engine/core/Vec3.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

namespace game {

/// Keeps its object at a fixed offset in the vehicle's frame while the vehicle is shown. On the main
/// camera it also holds the zoom at 12, and zooms out by 0.5 a frame while the vehicle is hidden, once
/// it has been hidden for the moment its wreck stays (PlayerMovement::kWreckSeconds), so the end of a run
/// first shows what hit the vehicle and then the arena.
class FollowPlayer final : public engine::Component {
    ENGINE_COMPONENT(FollowPlayer)
public:
    /// The offset in the vehicle's frame (world units before the vehicle's scale).
    engine::Vec3 position;

    void OnStart() override;
    void OnFrame() override;

private:
    engine::Ref<engine::GameObject> player;
    /// Real seconds the vehicle has been hidden.
    float hiddenFor_ = 0.0f;
};

} // namespace game
