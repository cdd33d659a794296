#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Template.h"

#include <string>

namespace game {

/// Writes what sets a vehicle apart (its speed and turning rate, from the vehicle's own template) into
/// the text label on its object, so the store never shows numbers that drift from what is driven. A
/// vehicle steered by a pivot (Player) shows its speed and how it is steered.
class VehicleStats final : public engine::Component {
    ENGINE_COMPONENT(VehicleStats)
public:
    /// The vehicle's template ("player/Jet").
    engine::Template vehicle;

    void OnCreate() override;

    /// The label's text for a speed (world units per second) and a turning rate (degrees per second).
    static std::string describeDriving(float speed, float rotationSpeed);
};

} // namespace game
