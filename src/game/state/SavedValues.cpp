/*
 * Holds the ball size to its range when it is read, and the coin balance to an int when it is
 * written.
 */
#include "game/state/SavedValues.h"

#include "game/state/PrefKeys.h"

#include <algorithm>
#include <climits>

namespace game {

static_assert(PrefKeys::circleSize.fallback() == SavedValues::kSmallestBallSize,
              "a first launch has the smallest ball the store sells");

int SavedValues::heldBallSize(int size) {
    return std::clamp(size, kSmallestBallSize, kLargestBallSize);
}

int SavedValues::ballSize(const engine::Prefs& prefs) {
    return heldBallSize(PrefKeys::circleSize.get(prefs));
}

int SavedValues::nextBallSizePrice(const engine::Prefs& prefs) {
    // Held before multiplying, so the price stays within 100 to 4000: a stored -5 counts as 10 and
    // costs 100.
    return ballSize(prefs) * 10;
}

int SavedValues::add(long long a, long long b) {
    long long sum = 0;
    // Overflow needs both operands to share a sign, so b alone tells which end was passed.
    if (__builtin_add_overflow(a, b, &sum)) return b > 0 ? INT_MAX : INT_MIN;
    return static_cast<int>(std::clamp<long long>(sum, INT_MIN, INT_MAX));
}

void SavedValues::addCoins(engine::Prefs& prefs, long long amount, int def) {
    PrefKeys::coin.set(prefs, add(PrefKeys::coin.get(prefs, def), amount));
}

} // namespace game
