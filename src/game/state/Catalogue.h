#pragma once

#include <array>
#include <string_view>

namespace game {

/// The names of the things a player can own. Each name is at once a menu tag, a stored preference
/// value and the last part of a template path ("player/Tank", "circle/Orange").
class Catalogue {
public:
    static constexpr std::array<std::string_view, 6> vehicles{"Tank",   "Helicopter", "Jet",
                                                              "Rocket", "Stealth",    "Sword"};
    static constexpr std::array<std::string_view, 4> balls{"Orange", "Hat", "Two", "Glasses"};

    /// Whether `name` is one of the vehicles (exact, case-sensitive).
    static bool isVehicle(std::string_view name);
    /// Whether `name` is one of the balls.
    static bool isBall(std::string_view name);
};

} // namespace game
