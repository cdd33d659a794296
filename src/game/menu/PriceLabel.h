#pragma once

#include "engine/scene/Component.h"

namespace game {

/// Writes the price a buy button hands to StoreMenu.GetPrice into the text label on its own object,
/// so a price is written once in scene data: in the button's click list. The button is the nearest
/// one on this object or above it.
class PriceLabel final : public engine::Component {
    ENGINE_COMPONENT(PriceLabel)
public:
    void OnCreate() override;
};

} // namespace game
