#pragma once

#include "engine/ads/AdService.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"

#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace engine {

class Engine;

/// What the engine carries from one scene into the next, beside the preferences and the objects kept
/// across loads, that decides how a run goes: the random numbers, the clocks, the run counters and
/// the ad service's readiness. A recording keeps the values its run began with and a replay starts
/// from them; the program keeps the player's own while a replay plays, and puts them back after.
struct WorldState {
    Random::State random{};
    Time::Clocks clocks;
    /// The run counters by name ("Class.field"), each an int or a float.
    std::vector<std::pair<std::string, std::variant<int, float>>> counters;
    AdService::State ads;
    /// Whether the engine had an ad service to take `ads` from.
    bool hasAds = false;

    /// The engine's values now.
    static WorldState capture(Engine& engine);
    /// Puts the values back; a counter this build does not have is left out, one it has but the
    /// state lacks keeps its value.
    void restore(Engine& engine) const;
};

} // namespace engine
