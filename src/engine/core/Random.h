#pragma once

#include <array>
#include <cstdint>

namespace engine {

/// The game's one random generator (xorshift128), seeded by --seed so a run can be replayed.
class Random {
public:
    explicit Random(std::uint32_t seed = 1) { reseed(seed); }
    void reseed(std::uint32_t seed);

    /// A float in [0, 1], both ends included.
    float value();
    /// A float in [a, b], both ends included.
    float range(float a, float b) { return a + (b - a) * value(); }
    /// An int in a .. b-1 (b excluded); a when b <= a.
    int range(int a, int b);
    /// An angle 2π·u in radians, with π the single-precision 3.1415927.
    float angle() { return 2.0f * 3.1415927f * value(); }
    /// The raw next 32 bits.
    std::uint32_t next();

    /// The generator's whole state, to be put back later: a replay starts where its run started.
    using State = std::array<std::uint32_t, 4>;
    State state() const { return {s_[0], s_[1], s_[2], s_[3]}; }
    /// Puts a state back; an all-zero one (which would only ever give 0) is made a valid one.
    void setState(const State& s) {
        for (int i = 0; i < 4; ++i)
            s_[i] = s[static_cast<std::size_t>(i)];
        if ((s_[0] | s_[1] | s_[2] | s_[3]) == 0) s_[3] = 1;
    }

private:
    std::uint32_t s_[4];
};

} // namespace engine
