#include "engine/scene/LoadContext.h"

#include "engine/core/DataError.h"
#include "engine/scene/GameObject.h"

#include <utility>

namespace engine {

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

void LoadContext::deferReference(std::string path, std::function<void(GameObject&)> assign) {
    pending_.push_back({std::move(path), base_, file_, where(), std::move(assign)});
}

void LoadContext::resolveReferences() {
    for (auto& p : pending_) {
        GameObject* target = nullptr;
        if (!p.path.empty() && p.path[0] == '/') {
            std::string_view rest(p.path);
            rest.remove_prefix(1);
            auto slash = rest.find('/');
            std::string_view first = rest.substr(0, slash);
            std::string_view tail =
                slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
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
