#pragma once

#include "engine/core/Ref.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

#include <string>

namespace game {

/// The store inside the main menu's scroll views: vehicles bought with coins and then selected, the
/// ball's size bought in steps, balls selected once unlocked. Grants the 300 starting coins the first
/// time it is ever created. Every operation is bound to a button and starts with the click sound.
class StoreMenu final : public engine::Component {
    ENGINE_COMPONENT(StoreMenu)
public:
    /// The label that marks the chosen vehicle (the same one StartMenu places).
    engine::Ref<engine::GameObject> vehicleSelectedText;
    /// The label that marks the chosen ball.
    engine::Ref<engine::GameObject> circleSelectedText;

    /// The starting coins, once per installation.
    void OnCreate() override;

    /// Hands over a vehicle's price (coins) for the BuyVehicle that follows it on the same button.
    void GetPrice(int price);
    /// Buys the vehicle `tag` for the last price handed over, if the balance is above it and it is not
    /// owned already (the flag and the coins in one commit): its select button works at once and its
    /// buy button goes at the end of the frame. Does not select it.
    void BuyVehicle(const std::string& tag);
    /// Buys the next ball-size step (ten times the present size, read as the store sells: 10 to 400) if
    /// the balance covers it and the largest size is not reached (coins and size in one commit), removes
    /// the button at the largest size and rewrites its price label. `tag` is not used.
    void BuySize(const std::string& tag);
    /// Chooses the vehicle `tag` when it is free or bought, and moves the selection label onto it.
    void SelectVehicle(const std::string& tag);
    /// Chooses the ball `tag` and moves the selection label onto it (locked balls cannot be pressed).
    void SelectCircle(const std::string& tag);

private:
    int price = 0;
};

} // namespace game
