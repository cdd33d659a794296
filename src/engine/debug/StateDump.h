#pragma once

#include <string>

namespace engine {

class Engine;

/// The state dump: one JSON document with the frame, the scene, every live object with its
/// components' registered fields, the run counters and every sound source (docs/dump-format.md).
class StateDump {
public:
    /// The dump as JSON text.
    static std::string toJson(Engine& engine);
    /// Writes the dump to `path`; false (with a warning naming the path) when it cannot, and then no
    /// partial file is left behind.
    static bool write(Engine& engine, const std::string& path);
};

} // namespace engine
