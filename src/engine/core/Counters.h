#pragma once

#include <functional>
#include <string>
#include <variant>

namespace engine {

/// Process-wide values that game classes keep in static members (run counters) and that the state
/// dump shows by "Class.field".
class Counters {
public:
    using Value = std::variant<int*, float*>;
    /// Registers a counter; returns true so it can initialise a static.
    static bool add(std::string name, Value value);
    /// Calls fn for every counter, sorted by name.
    static void forEach(const std::function<void(const std::string&, Value)>& fn);
};

} // namespace engine

/// In a .cpp: shows the static member Class::field in the state dump as "Class.field".
#define ENGINE_COUNTER(Class, field)                                                                         \
    [[maybe_unused]] static const bool counter##Class##field =                                               \
        ::engine::Counters::add(#Class "." #field, &Class::field);
