#pragma once

#include "engine/core/Ref.h"
#include "engine/core/Vec3.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

namespace game {

/// The towed ball: every physics step it moves to the rope's last drawn point and turns to hang
/// along the rope's last link, facing away from the vehicle.
class Circle final : public engine::Component {
    ENGINE_COMPONENT(Circle)
public:
    /// The vehicle (tagged "Player"), found before the first frame.
    engine::Ref<engine::GameObject> player;
    /// The rope's last drawn point at the last physics step (world units).
    engine::Vec3 lastPoint;
    /// The drawn point before it (world units).
    engine::Vec3 oneBeforeLastPoint;

    void OnStart() override;
    void OnPhysicsStep() override;
};

} // namespace game
