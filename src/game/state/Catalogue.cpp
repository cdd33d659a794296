/*
 * Checks names against the fixed lists by linear search; an empty or unknown name gives false.
 */
#include "game/state/Catalogue.h"

#include <algorithm>

namespace game {

bool Catalogue::isVehicle(std::string_view name) {
    return std::find(vehicles.begin(), vehicles.end(), name) != vehicles.end();
}

bool Catalogue::isBall(std::string_view name) {
    return std::find(balls.begin(), balls.end(), name) != balls.end();
}

} // namespace game
