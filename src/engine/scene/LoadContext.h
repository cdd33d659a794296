#pragma once

#include "engine/core/Ref.h"

#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

namespace engine {

class Assets;
class GameObject;
struct Field;

/// What a scene or template load needs while it reads fields: the asset store, where it is in the
/// document (for messages) and the references still to resolve once every object exists.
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
    /// "file: /objects/2/components/0/speed: message", thrown as a DataError.
    [[noreturn]] void fail(const std::string& message) const;

    /// The object that relative references are resolved against (the instance or template root).
    GameObject* base() const { return base_; }
    void setBase(GameObject* base) { base_ = base; }
    /// Scene roots, for references that start with "/".
    void setSceneRoots(const std::vector<GameObject*>* roots) { sceneRoots_ = roots; }

    /// A number that fits a float: finite and no larger than 3.4e38 either way. Fails otherwise.
    float toFloat(const nlohmann::json& value) const;
    /// Sets a registered field of `self` from scene data, held to the field's limits.
    void readField(const Field& field, void* self, const nlohmann::json& value);

    /// Registers a reference to resolve later; `assign` receives the object (never null). An empty
    /// path names no object (null is how data says "none") and fails here.
    void deferReference(std::string path, std::function<void(GameObject&)> assign);
    /// Resolves every deferred reference; a missing object fails with the place it was written.
    void resolveReferences();

private:
    std::string where() const;
    Assets& assets_;
    std::string file_;
    std::vector<std::string> where_;
    GameObject* base_ = nullptr;
    const std::vector<GameObject*>* sceneRoots_ = nullptr;
    struct Pending {
        std::string path;
        GameObject* base;
        std::string file;
        std::string where;
        std::function<void(GameObject&)> assign;
    };
    std::vector<Pending> pending_;
};

} // namespace engine
