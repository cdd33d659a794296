/*
 * Builds a vehicle's purchase key at run time, so that reading and marking a purchase meet at the
 * same name-plus-suffix string.
 */
#include "game/state/PrefKeys.h"

namespace game {

std::string PrefKeys::boughtKey(std::string_view vehicle) {
    std::string key(vehicle);
    key += kBoughtSuffix;
    return key;
}

bool PrefKeys::bought(const engine::Prefs& prefs, std::string_view vehicle) {
    return prefs.getInt(boughtKey(vehicle), 0) == 1;
}

void PrefKeys::markBought(engine::Prefs& prefs, std::string_view vehicle) {
    prefs.setInt(boughtKey(vehicle), 1);
}

} // namespace game
