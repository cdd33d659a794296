#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace fairstart {

/// What one seeded endless run shows of its start, played with no input.
struct Run {
    std::uint32_t seed = 0;
    /// Game seconds from the start to the first crash (the limit when none came).
    float firstCrash = 0.0f;
    /// Game seconds from a continue after that crash to the next crash (the limit when none came).
    float crashAfterContinue = 0.0f;
    /// The closest chaser to the vehicle (world units) when the run starts, and right after a continue
    /// in waves 1, 2 and 3.
    float chaserAtStart = 0.0f;
    float chaserAfterContinue[3] = {0.0f, 0.0f, 0.0f};
};

/// Plays the endless arena from `assetRoots` with this seed and no input: runs to the first crash,
/// continues, runs to the next crash, then clears waves 1 and 2 by hand and continues in waves 2 and 3.
/// The continue is what a watched rewarded video gives; nothing else of the game is changed.
/// `vehicle` is the stored vehicle choice ("" for the default). Gives up on a crash after `limit`
/// game seconds.
Run play(const std::vector<std::filesystem::path>& assetRoots, std::uint32_t seed, const std::string& vehicle,
         float limit = 20.0f);

} // namespace fairstart
