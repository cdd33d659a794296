/*
 * Builds one JSON document from the engine's clocks, scene, objects and registered counters, and
 * can write it to disk. Objects are reached either by walking the scene's tree from its roots or
 * by visiting them all through the engine, depending on the scope; both ways describe an object
 * with the same code. Component fields are read through their registered type information, so a
 * new field appears once it is registered there.
 */
#include "engine/debug/StateDump.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Counters.h"
#include "engine/core/Log.h"
#include "engine/core/WholeFile.h"
#include "engine/scene/Engine.h"

#include <cmath>
#include <functional>
#include <nlohmann/json.hpp>

namespace engine {

using nlohmann::json;

namespace {
// JSON has no NaN or infinity, so such a value becomes null.
json finite(float f) {
    return std::isfinite(f) ? json(f) : json(nullptr);
}

json vec(Vec3 v) {
    return json::array({finite(v.x), finite(v.y), finite(v.z)});
}

json describeObject(GameObject& go) {
    json o;
    o["path"] = go.path();
    o["name"] = go.name();
    o["tag"] = go.tag();
    o["active"] = go.activeSelf();
    o["activeInHierarchy"] = go.activeInHierarchy();
    o["position"] = vec(go.position());
    o["rotation"] = finite(go.rotation());
    o["scale"] = vec(go.lossyScale());
    o["localScale"] = vec(go.localScale());
    json comps = json::array();
    for (const auto& c : go.components()) {
        json cj;
        const ComponentType& type = c->type();
        cj["type"] = type.name;
        cj["enabled"] = c->enabled();
        // Field addresses are worked out from this pointer, not from the base Component pointer
        // held in the list.
        void* self = type.self(c.get());
        json fields = json::object();
        for (const Field& f : type.fields) {
            json& value = fields[f.name];
            f.type->write(f.address(self), value);
            // Masking comes after the field's own writer has run, and replaces the plain string in
            // place.
            if (f.secret && value.is_string()) value = masked(value.get<std::string>());
        }
        cj["fields"] = std::move(fields);
        comps.push_back(std::move(cj));
    }
    o["components"] = std::move(comps);
    return o;
}
} // namespace

std::string StateDump::toJson(Engine& engine, Scope scope) {
    // This json type keeps object keys sorted, so the order of the assignments does not change the
    // text.
    json doc;
    doc["frame"] = engine.time().frameCount();
    doc["time"] = engine.time().preciseTime();
    doc["timeScale"] = engine.time().timeScale();
    doc["scene"] = {{"name", engine.sceneName()}, {"buildIndex", engine.sceneBuildIndex()}};
    json objects = json::array();
    json sounds = json::array();
    if (scope == Scope::Scene) {
        // A std::function, because the lambda has to call itself. Each parent is listed before its
        // children.
        const std::function<void(GameObject&)> walk = [&](GameObject& go) {
            objects.push_back(describeObject(go));
            for (const auto& child : go.children())
                walk(*child);
        };
        for (const auto& root : engine.sceneRoots())
            walk(*root);
    } else {
        engine.forEachObject([&](GameObject& go) {
            objects.push_back(describeObject(go));
            for (auto* s : go.getComponents<AudioSource>())
                sounds.push_back({{"owner", go.path()},
                                  {"clip", s->clip.name()},
                                  {"playing", s->isPlaying()},
                                  {"paused", s->isPaused()},
                                  {"volume", finite(s->volume)},
                                  {"pitch", finite(s->pitch)},
                                  {"loop", s->loop}});
        });
    }
    doc["objects"] = std::move(objects);
    json counters = json::object();
    // Counters are registered as pointers, so the values read here are those at the moment of the
    // dump.
    Counters::forEach([&](const std::string& name, Counters::Value v) {
        if (auto* i = std::get_if<int*>(&v))
            counters[name] = **i;
        else
            counters[name] = finite(*std::get<float*>(v));
    });
    doc["counters"] = std::move(counters);
    // In Scene scope the key is absent altogether, not an empty array.
    if (scope == Scope::Everything) doc["sounds"] = std::move(sounds);
    return doc.dump(1);
}

bool StateDump::write(Engine& engine, const std::string& path) {
    if (std::string why = WholeFile::write(path, toJson(engine) + '\n'); !why.empty()) {
        logWarning("cannot write the state dump to " + path + " (" + why + ")");
        return false;
    }
    return true;
}

} // namespace engine
