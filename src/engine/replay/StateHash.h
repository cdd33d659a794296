#pragma once

#include <cstdint>

namespace engine {

class Engine;

/// What a replay is checked against: the state a run reached, reduced to a number the recording keeps.
class StateHash {
public:
    /// A quick check of the running scene, taken every few seconds of a run: the random numbers' state,
    /// the clocks, the run counters and where every active object of the scene is and how it is turned.
    /// Sixteen bits are plenty: a replay that has gone another way stays on it, and the next check
    /// tells if this one did not.
    static std::uint16_t check(Engine& engine);
    /// The whole state of the running scene (the state dump's Scene scope: every object of the scene
    /// with every field, and the run counters; not the kept objects nor the sounds), with the user
    /// interface laid out for a `width` x `height` screen first (the screen the run was played on: a
    /// window of another size lays it out anew for each drawing). 64-bit FNV-1a.
    static std::uint64_t final(Engine& engine, int width, int height);
};

} // namespace engine
