#include "game/state/SavedValues.h"

#include "engine/prefs/Prefs.h"

#include <algorithm>
#include <climits>

namespace game {

int SavedValues::ballSize(const engine::Prefs& prefs) {
    return std::clamp(prefs.getInt("circleSize", kSmallestBallSize), kSmallestBallSize, kLargestBallSize);
}

int SavedValues::add(long long a, long long b) {
    long long sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) return b > 0 ? INT_MAX : INT_MIN;
    return static_cast<int>(std::clamp<long long>(sum, INT_MIN, INT_MAX));
}

void SavedValues::addCoins(engine::Prefs& prefs, long long amount, int def) {
    prefs.setInt("coin", add(prefs.getInt("coin", def), amount));
}

} // namespace game
