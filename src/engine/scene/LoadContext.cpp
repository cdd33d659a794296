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

/// Marks a field step in a slot key (a list step holds its index there).
constexpr std::uintptr_t kFieldStep = std::numeric_limits<std::uintptr_t>::max();

/// How long the message of a load within a load may grow before its middle is cut: enough for a
/// template inside a template inside a scene, with room for both places and the reason.
constexpr std::size_t kNestedMessageLength = 400;

} // namespace

std::string LoadContext::where() const {
    std::string w;
    for (const auto& k : where_)
        w += "/" + JsonText::cut(k);
    return w.empty() ? "/" : w;
}

void LoadContext::fail(const std::string& message) const {
    throw DataError(file_ + ": " + where() + ": " + message);
}

void LoadContext::failWithin(const DataError& inner) const {
    std::string message = inner.what();
    if (message.size() > kNestedMessageLength) {
        // The start says which load it came through first, the end what is wrong.
        const std::size_t head = kNestedMessageLength / 4;
        const std::size_t tail = kNestedMessageLength - head;
        message = message.substr(0, head) + " ... " + message.substr(message.size() - tail);
    }
    fail(message);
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

LoadContext::SlotKey LoadContext::slotKey() const {
    SlotKey key{reinterpret_cast<std::uintptr_t>(component_)};
    for (const Step& s : steps_) {
        if (s.field) {
            key.push_back(reinterpret_cast<std::uintptr_t>(s.field));
            key.push_back(kFieldStep);
        } else {
            key.push_back(reinterpret_cast<std::uintptr_t>(s.list));
            key.push_back(s.index);
        }
    }
    return key;
}

void LoadContext::dropPendingWithin(const SlotKey& slot) {
    // Keys inside a slot start with it, and sort right after it.
    auto it = bySlot_.lower_bound(slot);
    while (it != bySlot_.end() && it->first.size() >= slot.size() &&
           std::equal(slot.begin(), slot.end(), it->first.begin())) {
        pending_.erase(it->second);
        it = bySlot_.erase(it);
    }
}

void LoadContext::addPending(Pending p) {
    SlotKey key = slotKey();
    key.push_back(static_cast<std::uintptr_t>(p.kind));
    if (auto old = bySlot_.find(key); old != bySlot_.end()) pending_.erase(old->second);
    p.component = component_;
    p.steps = steps_;
    p.file = file_;
    p.where = where_;
    const std::uint64_t id = nextPending_++;
    pending_.emplace(id, std::move(p));
    bySlot_[std::move(key)] = id;
}

void LoadContext::readField(const Field& field, std::string_view owner, void* self,
                            const nlohmann::json& value) {
    if (field.runtime)
        fail(std::string(field.name) + " is runtime state of " + std::string(owner) +
             ", set as it runs; scene data may not set it");
    steps_.push_back({&field, nullptr, 0});
    // A value written again replaces what an earlier layer left pending in it; a record sets only the
    // fields it names, so what it does not name stays as it was, pending work included.
    if (!field.type->setsOnlyWhatIsWritten()) dropPendingWithin(slotKey());
    void* at = field.address(self);
    field.type->read(at, value, *this);
    if (field.rule) {
        Pending p{Kind::Rule, nullptr, {}, {}, {}, {}, nullptr, {}, &field};
        addPending(std::move(p));
    }
    steps_.pop_back();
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

void LoadContext::enterElement(const ArrayFieldType& list, std::size_t index) {
    push(std::to_string(index));
    steps_.push_back({nullptr, &list, index});
}

void LoadContext::leaveElement() {
    steps_.pop_back();
    pop();
}

void LoadContext::deferReference(std::string path, std::function<void(void*, GameObject&)> assign) {
    if (path.empty()) fail("an empty object path names no object (write null for none)");
    Pending p{Kind::Reference, nullptr, {}, {}, {}, std::move(path), base_, std::move(assign), nullptr};
    addPending(std::move(p));
}

void* LoadContext::locate(const Pending& p) const {
    void* at = p.component ? p.component->type().self(p.component) : nullptr;
    for (const Step& s : p.steps) {
        if (!at) return nullptr;
        if (s.field) {
            at = s.field->address(at);
        } else {
            if (s.index >= s.list->count(at)) return nullptr;
            at = s.list->element(at, s.index);
        }
    }
    return at;
}

GameObject* LoadContext::findTarget(const Pending& p) const {
    if (p.path[0] == '/') {
        std::string_view rest(p.path);
        rest.remove_prefix(1);
        auto slash = rest.find('/');
        std::string_view first = rest.substr(0, slash);
        std::string_view tail = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (sceneRoots_)
            for (GameObject* r : *sceneRoots_)
                if (r->name() == first)
                    if (GameObject* found = r->find(tail)) return found;
        return nullptr;
    }
    return p.base ? p.base->find(p.path) : nullptr;
}

void LoadContext::resolveReferences() {
    const Place here{file_, where_};
    // Every reference first: a rule may look at what a reference found.
    for (Kind kind : {Kind::Reference, Kind::Rule})
        for (auto& [id, p] : pending_) {
            if (p.kind != kind) continue;
            // Messages from here on name where the value was written.
            file_ = p.file;
            where_ = p.where;
            void* at = locate(p);
            if (!at) continue;
            if (kind == Kind::Reference) {
                GameObject* target = findTarget(p);
                if (!target) fail("no object at path '" + JsonText::cut(p.path) + "'");
                p.assign(at, *target);
            } else if (std::string problem = p.rule->rule(at, p.component->gameObject()); !problem.empty()) {
                fail(problem);
            }
        }
    leave(here);
    pending_.clear();
    bySlot_.clear();
}

} // namespace engine
