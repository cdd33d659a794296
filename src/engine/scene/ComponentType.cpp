/*
 * Keeps the table of component classes by name and finds classes, fields and operations in it,
 * giving null for an unknown name.
 */
#include "engine/scene/ComponentType.h"

#include <algorithm>
#include <map>

namespace engine {

namespace {
// A function's own static is built on first use, so components can register during static
// initialisation in whatever order their .cpp files start.
std::map<std::string, const ComponentType*, std::less<>>& registry() {
    static std::map<std::string, const ComponentType*, std::less<>> types;
    return types;
}
} // namespace

const Field* ComponentType::findField(std::string_view fieldName) const {
    for (const Field& f : fields)
        if (fieldName == f.name) return &f;
    return nullptr;
}

const Operation* ComponentType::findOperation(std::string_view opName) const {
    for (const Operation& o : operations)
        if (opName == o.name) return &o;
    return nullptr;
}

const ComponentType* ComponentType::find(std::string_view typeName) {
    auto it = registry().find(typeName);
    return it == registry().end() ? nullptr : it->second;
}

std::vector<const ComponentType*> ComponentType::all() {
    std::vector<const ComponentType*> out;
    for (const auto& [name, type] : registry())
        out.push_back(type);
    return out;
}

bool ComponentType::add(const ComponentType& type) {
    // Only the pointer is kept, so the type must outlive its entry; a repeated name replaces the
    // earlier one.
    registry()[type.name] = &type;
    return true;
}

} // namespace engine
