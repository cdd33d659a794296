#pragma once

#include "engine/core/Ref.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class ArrayFieldType;
class Assets;
class Component;
class DataError;
class GameObject;
struct Field;

/// What a scene or template load needs while it reads fields: the asset store, where it is in the
/// document (for messages) and what is still to do once every object exists: the references to
/// resolve and the field rules to check.
///
/// Work left for later is held by where its value lives - the component, then the fields and list
/// indices that lead to the value from there - never by the value's address: a scene that rewrites a
/// list its base set moves the list's elements, and a value a later layer writes again replaces what
/// an earlier layer left pending there.
class LoadContext {
public:
    LoadContext(Assets& assets, std::string file) : assets_(assets), file_(std::move(file)) {}

    Assets& assets() { return assets_; }
    const std::string& file() const { return file_; }

    /// Where a load stands in its documents: the file and the place within it.
    struct Place {
        std::string file;
        std::vector<std::string> where;
    };
    /// Starts reading another document of the same load (a scene's base) from its top; messages and
    /// references written there name that file until `leave` puts the previous place back.
    Place enter(std::string file);
    void leave(Place previous);

    /// Enters and leaves a place in the document (a key or an index), for messages.
    void push(std::string key) { where_.push_back(std::move(key)); }
    void pop() { where_.pop_back(); }
    /// "file: /objects/2/components/0/speed: message", thrown as a DataError. Every key of the place
    /// is cut like a quoted value.
    [[noreturn]] void fail(const std::string& message) const;
    /// Fails with a message from another load this one needed (a template, a base): its own message
    /// after this place, cut in the middle when a chain of such loads makes it long.
    [[noreturn]] void failWithin(const DataError& inner) const;

    /// The object that relative references are resolved against (the instance or template root).
    GameObject* base() const { return base_; }
    void setBase(GameObject* base) { base_ = base; }
    /// Scene roots, for references that start with "/".
    void setSceneRoots(const std::vector<GameObject*>* roots) { sceneRoots_ = roots; }

    /// A number that fits a float: finite and no larger than 3.4e38 either way. Fails otherwise.
    float toFloat(const nlohmann::json& value) const;
    /// The component whose fields the next `readField` calls set.
    void setComponent(Component* component) { component_ = component; }
    /// Sets a registered field of `self` from scene data, held to the field's limits. `self` is the
    /// component given to setComponent or a record inside one of its fields; `owner` names its type
    /// (or record) for messages. A runtime field is refused.
    void readField(const Field& field, std::string_view owner, void* self, const nlohmann::json& value);
    /// Enters and leaves element `index` of a list being read, for messages and for what is left
    /// pending inside it.
    void enterElement(const ArrayFieldType& list, std::size_t index);
    void leaveElement();

    /// Registers a reference to resolve later for the value being read; `assign` receives where the
    /// value is by then and the object (never null). An empty path names no object (null is how data
    /// says "none") and fails here.
    void deferReference(std::string path, std::function<void(void* value, GameObject& target)> assign);
    /// Resolves every deferred reference, then checks every field rule; a missing object or a broken
    /// rule fails with the file and place it was written at.
    void resolveReferences();

private:
    /// One step from a component to a value inside it: a field, or an element of a list.
    struct Step {
        const Field* field = nullptr;
        const ArrayFieldType* list = nullptr;
        std::size_t index = 0;
    };
    enum class Kind : std::uintptr_t { Reference, Rule };
    struct Pending {
        Kind kind;
        Component* component;
        std::vector<Step> steps;
        std::string file;
        std::vector<std::string> where;
        // A reference: the path, the object relative paths start from, and what to do with the object.
        std::string path;
        GameObject* base = nullptr;
        std::function<void(void*, GameObject&)> assign;
        // A rule.
        const Field* rule = nullptr;
    };
    using SlotKey = std::vector<std::uintptr_t>;

    std::string where() const;
    SlotKey slotKey() const;
    /// Forgets what is pending at the value being read and everywhere inside it.
    void dropPendingWithin(const SlotKey& slot);
    void addPending(Pending p);
    /// Where a pending value is now, or null when the list that held it has become too short.
    void* locate(const Pending& p) const;
    GameObject* findTarget(const Pending& p) const;

    Assets& assets_;
    std::string file_;
    std::vector<std::string> where_;
    GameObject* base_ = nullptr;
    const std::vector<GameObject*>* sceneRoots_ = nullptr;
    Component* component_ = nullptr;
    std::vector<Step> steps_;
    /// By order of registration, so the first bad reference of a file is the one reported.
    std::map<std::uint64_t, Pending> pending_;
    /// The same entries by where they are (the slot, then the kind), so a value written again finds
    /// what is pending inside it.
    std::map<SlotKey, std::uint64_t> bySlot_;
    std::uint64_t nextPending_ = 0;
};

} // namespace engine
