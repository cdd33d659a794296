#pragma once

#include <string>

namespace engine {

class Engine;

/// The state dump: one JSON document with the frame, the scene, every live object with its
/// components' registered fields, the run counters and every sound source (docs/dump-format.md).
class StateDump {
public:
    /// What a dump covers.
    enum class Scope {
        /// Everything above.
        Everything,
        /// The running scene's own objects and the run counters, without the objects kept across
        /// scene loads and without the sound sources: what a run itself makes of the state, the same
        /// whatever music played on from before it (a replay's check).
        Scene
    };
    /// The dump as JSON text.
    static std::string toJson(Engine& engine, Scope scope = Scope::Everything);
    /// Writes the dump to `path`; false (with a warning naming the path) when it cannot, and then no
    /// partial file is left behind.
    static bool write(Engine& engine, const std::string& path);
};

} // namespace engine
