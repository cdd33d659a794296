#pragma once

#include "support/TestSupport.h"

#include "engine/scene/Component.h"
#include "engine/scene/ComponentType.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "game/enemies/Enemy.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

using namespace game;

namespace enemiestest {

/// An engine on the enemy fixture scenes, with the game's own templates, sprites and sounds behind them.
inline std::unique_ptr<engine::Engine> makeEngine(std::uint32_t seed = 1) {
    return testsupport::makeEngine(
        {testsupport::fixtures() / "enemies", testsupport::gameAssets(), testsupport::generatedAssets()},
        seed);
}

/// A registered field of a component by name, private ones included (as the state dump sees them).
/// V must be the field's C++ type.
template <class V> V& field(engine::Component& c, std::string_view name) {
    const engine::Field* f = c.type().findField(name);
    if (!f) throw std::logic_error(c.type().name + " has no field " + std::string(name));
    return *static_cast<V*>(f->address(c.type().self(&c)));
}

/// One frame of exactly one fixed physics step.
inline void step(engine::Engine& e) {
    e.input().beginFrame();
    e.frame(e.time().fixedDeltaTime());
}

/// The enemies below `parent` that are not on their way out.
inline std::vector<engine::GameObject*> liveEnemies(const engine::GameObject& parent) {
    std::vector<engine::GameObject*> out;
    for (const auto& c : parent.children())
        if (c->getComponent<Enemy>() && !c->destroyRequested()) out.push_back(c.get());
    return out;
}

/// The object by path, failing the test when it is missing.
inline engine::GameObject& object(engine::Engine& e, std::string_view path) {
    engine::GameObject* go = e.findByPath(path);
    if (!go) throw std::logic_error("no object " + std::string(path));
    return *go;
}

} // namespace enemiestest
