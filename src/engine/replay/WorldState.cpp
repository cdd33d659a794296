/*
 * Copies the engine's run-deciding values into a plain struct and writes them back later. Counters
 * are reached through pointers to the live variables, so capture() stores what they point at, and
 * restore() finds them again by name.
 */
#include "engine/replay/WorldState.h"

#include "engine/core/Counters.h"
#include "engine/scene/Engine.h"

namespace engine {

WorldState WorldState::capture(Engine& engine) {
    WorldState s;
    s.random = engine.random().state();
    s.clocks = engine.time().clocks();
    Counters::forEach([&](const std::string& name, Counters::Value v) {
        if (auto* i = std::get_if<int*>(&v))
            s.counters.emplace_back(name, **i);
        else
            s.counters.emplace_back(name, *std::get<float*>(v));
    });
    if (auto* ads = engine.system<AdService>()) {
        s.ads = ads->state();
        s.hasAds = true;
    }
    return s;
}

void WorldState::restore(Engine& engine) const {
    engine.random().setState(random);
    engine.time().setClocks(clocks);
    // Goes through the live counters rather than the stored ones, so a stored name with no live
    // counter is simply never matched.
    Counters::forEach([&](const std::string& name, Counters::Value v) {
        for (const auto& [n, value] : counters) {
            if (n != name) continue;
            // The live counter's type decides: a stored 2.7 goes into an int counter as 2, and a
            // stored int widens to float.
            if (auto* i = std::get_if<int*>(&v))
                **i = std::holds_alternative<int>(value) ? std::get<int>(value)
                                                         : static_cast<int>(std::get<float>(value));
            else
                *std::get<float*>(v) = std::holds_alternative<float>(value)
                                           ? std::get<float>(value)
                                           : static_cast<float>(std::get<int>(value));
        }
    });
    // Without a captured state, `ads` holds mere defaults, which must not overwrite a live
    // service.
    if (auto* ads = engine.system<AdService>(); ads && hasAds) ads->setState(this->ads);
}

} // namespace engine
