#pragma once

#include "engine/core/Ref.h"
#include "engine/core/Vec3.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

namespace game {

/// Keeps its object at a fixed offset in the vehicle's frame while the vehicle is shown. On the main
/// camera it also holds the zoom at 12, and zooms out by 0.5 a frame while the vehicle is hidden.
class FollowPlayer final : public engine::Component {
    ENGINE_COMPONENT(FollowPlayer)
public:
    /// The offset in the vehicle's frame (world units before the vehicle's scale).
    engine::Vec3 position;

    void OnStart() override;
    void OnFrame() override;

private:
    engine::Ref<engine::GameObject> player;
};

} // namespace game
