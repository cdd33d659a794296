/*
 * Keeps track of where a load stands in its JSON documents and connects object references once the
 * tree exists. The place is kept as a stack of keys, so an error raised deep in a document still
 * names its file and key path. A reference may point at an object not built yet, so it is stored
 * with its base and place and looked up in resolveReferences, which has to run after the last
 * object is built.
 */
#include "engine/scene/LoadContext.h"

#include "engine/core/DataError.h"
#include "engine/scene/ComponentType.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/JsonText.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include <utility>

namespace engine {

namespace {

/// A limit as data would write it: 500, not 500.0.
std::string limitText(double v) {
    // Below 1e15 a whole double converts to long long exactly; 0.25 takes the JSON route and
    // prints as 0.25.
    if (std::floor(v) == v && std::fabs(v) < 1e15) return std::to_string(static_cast<long long>(v));
    return nlohmann::json(v).dump();
}

} // namespace

std::string LoadContext::where() const {
    std::string w;
    for (const auto& k : where_)
        w += "/" + k;
    return w.empty() ? "/" : w;
}

void LoadContext::fail(const std::string& message) const {
    throw DataError(file_ + ": " + where() + ": " + message);
}

LoadContext::Place LoadContext::enter(std::string file) {
    Place previous{std::exchange(file_, std::move(file)), std::exchange(where_, {})};
    return previous;
}

void LoadContext::leave(Place previous) {
    file_ = std::move(previous.file);
    where_ = std::move(previous.where);
}

float LoadContext::toFloat(const nlohmann::json& v) const {
    if (!v.is_number()) fail("expected a number, found " + JsonText::excerpt(v));
    const double d = v.get<double>();
    // Checked before the cast, because converting a double beyond the range of float is undefined
    // behaviour: 1e39 fails here, while 0.1 is merely rounded.
    if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max())
        fail("the number " + JsonText::excerpt(v) + " does not fit a float (at most 3.4e38 either way)");
    return static_cast<float>(d);
}

void LoadContext::readField(const Field& field, void* self, const nlohmann::json& value) {
    void* at = field.address(self);
    field.type->read(at, value, *this);
    double v = 0.0;
    if (field.type == fieldTypeOf<int>())
        v = *static_cast<const int*>(at);
    else if (field.type == fieldTypeOf<float>())
        v = *static_cast<const float*>(at);
    else
        return;
    if (v < field.least || v > field.most)
        fail(JsonText::excerpt(value) + " is out of range: " + field.name + " takes " +
             limitText(field.least) + " to " + limitText(field.most));
}

void LoadContext::deferReference(std::string path, std::function<void(GameObject&)> assign) {
    if (path.empty()) fail("an empty object path names no object (write null for none)");
    // The base, file and place are captured now, since the load will have moved on by the time the
    // path is resolved.
    pending_.push_back({std::move(path), base_, file_, where(), std::move(assign)});
}

void LoadContext::resolveReferences() {
    // An assign callback must not defer another reference: growing pending_ would invalidate this
    // loop.
    for (auto& p : pending_) {
        GameObject* target = nullptr;
        if (!p.path.empty() && p.path[0] == '/') {
            std::string_view rest(p.path);
            rest.remove_prefix(1);
            auto slash = rest.find('/');
            std::string_view first = rest.substr(0, slash);
            std::string_view tail =
                slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
            // "/Tank/Gun/Tip" splits into the root name Tank and the tail Gun/Tip. Roots may share
            // a name, so the search goes on until one of them has the tail.
            if (sceneRoots_)
                for (GameObject* r : *sceneRoots_)
                    if (r->name() == first && (target = r->find(tail))) break;
        } else if (p.base) {
            target = p.base->find(p.path);
        }
        if (!target) throw DataError(p.file + ": " + p.where + ": no object at path '" + p.path + "'");
        where_.clear();
        p.assign(*target);
    }
    pending_.clear();
}

} // namespace engine
