#pragma once

namespace engine {
class Prefs;
}

namespace game {

/// The numbers the game keeps in the preferences, read and changed so that no stored value, however it
/// was edited or damaged, makes the game misbehave: the ball size is held to what the store sells, and
/// sums stop at the ends of an int instead of wrapping round.
class SavedValues {
public:
    /// The ball sizes the store sells: 10 to 400, in steps of 10.
    static constexpr int kSmallestBallSize = 10;
    static constexpr int kLargestBallSize = 400;
    static constexpr int kBallSizeStep = 10;

    /// `size` held to the sizes the store sells, 10..400.
    static int heldBallSize(int size);
    /// "circleSize" (default 10) held to 10..400. Every reader goes through here: the store priced a
    /// step from a stored -100,000 at minus a million coins, and two billion made a rope of a hundred
    /// million points. The stored value itself is left as it is until a purchase replaces it.
    static int ballSize(const engine::Prefs& prefs);
    /// What the next ball-size step costs: ten times the present (held) size.
    static int nextBallSizePrice(const engine::Prefs& prefs);

    /// a + b held at INT_MIN and INT_MAX instead of wrapping round (wide arguments, so that a price can
    /// be taken away whatever int it is).
    static int add(long long a, long long b);

    /// Adds `amount` (taken away when negative) to "coin", read with the caller's default `def`, held
    /// at the ends of an int: a balance of INT_MAX stays there.
    static void addCoins(engine::Prefs& prefs, long long amount, int def = 0);
};

} // namespace game
