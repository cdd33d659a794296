/*
 * Keeps counters in one map sorted by name, where registering a name again replaces its pointer.
 */
#include "engine/core/Counters.h"

#include <map>

namespace engine {

namespace {
std::map<std::string, Counters::Value>& table() {
    // Built on first use, so static initialisers can register in any order.
    static std::map<std::string, Counters::Value> t;
    return t;
}
} // namespace

bool Counters::add(std::string name, Value value) {
    table()[std::move(name)] = value;
    return true;
}

void Counters::forEach(const std::function<void(const std::string&, Value)>& fn) {
    for (const auto& [name, value] : table())
        fn(name, value);
}

} // namespace engine
