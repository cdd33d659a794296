/*
 * Turns the JSON of a scene or a template into a tree of objects in two passes. In the first,
 * buildScene lays a scene over the bases it stands on, build makes a new object or clones a
 * template, and overlay writes an entry's keys onto an object and goes down into its children.
 * References and field rules met on the way stay pending in the LoadContext, which also tracks the
 * place for messages, so pushes and pops must pair up. The second pass, resolveReferences, runs
 * once the whole tree exists.
 */
#include "engine/scene/SceneLoader.h"

#include "engine/core/DataError.h"
#include "engine/core/Vec3.h"
#include "engine/scene/Assets.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/JsonText.h"
#include "engine/scene/LoadContext.h"

#include <algorithm>
#include <cstdint>
#include <nlohmann/json.hpp>

namespace engine {

using nlohmann::json;

// Runs on bases and templates as well as on the scene itself, before their content is read. The
// parser stores a non-negative whole number as unsigned and a negative one as signed, so -1 takes
// the signed branch below and is refused.
void SceneLoader::checkFormat(const json& doc, LoadContext& ctx) {
    if (!doc.is_object()) ctx.fail("expected a JSON object at the top");
    if (!doc.contains("format"))
        ctx.fail("missing \"format\" (this build reads format " + std::to_string(SceneLoader::kFormat) + ")");
    const json& f = doc["format"];
    if (!f.is_number_integer()) ctx.fail("\"format\" must be a whole number");
    // An unsigned value read as signed could wrap round into the readable range.
    const bool readable = f.is_number_unsigned()
                              ? f.get<std::uint64_t>() >= 1 && f.get<std::uint64_t>() <= SceneLoader::kFormat
                              : f.get<long long>() >= 1 && f.get<long long>() <= SceneLoader::kFormat;
    if (!readable)
        ctx.fail("format " + JsonText::excerpt(f) + " is not readable by this build (it reads format " +
                 std::to_string(SceneLoader::kFormat) + ")");
}

namespace {

float number(const json& v, LoadContext& ctx) {
    return ctx.toFloat(v);
}

// A single number goes to each axis, except that a default z of 1, which scale passes, keeps z at
// 1: scale 2 gives (2, 2, 1). An array of two takes z from the default, so the position [3, 4]
// gives (3, 4, 0), even over an inherited z.
Vec3 vec3(const json& v, LoadContext& ctx, float defaultZ) {
    if (v.is_number()) {
        float s = ctx.toFloat(v);
        return {s, s, defaultZ == 1.0f ? 1.0f : s};
    }
    if (!v.is_array() || v.size() < 2 || v.size() > 3)
        ctx.fail("expected [x, y] or [x, y, z], found " + JsonText::excerpt(v));
    return {number(v[0], ctx), number(v[1], ctx), v.size() == 3 ? number(v[2], ctx) : defaultZ};
}

// Sets just the fields the entry names, so on an inherited component the others keep their values.
// setComponent has to come before the first readField, because pending work is filed under the
// context's current component.
void applyComponent(Component& c, const json& entry, LoadContext& ctx) {
    const ComponentType& type = c.type();
    void* self = type.self(&c);
    ctx.setComponent(&c);
    for (auto it = entry.begin(); it != entry.end(); ++it) {
        const std::string& key = it.key();
        if (key == "type" || key.starts_with("//")) continue;
        ctx.push(key);
        if (key == "enabled") {
            if (!it->is_boolean()) ctx.fail("expected true or false");
            c.setEnabled(it->get<bool>());
        } else {
            const Field* field = type.findField(key);
            if (!field) ctx.fail("unknown field '" + JsonText::cut(key) + "' on " + type.name);
            ctx.readField(*field, type.name, self, *it);
        }
        ctx.pop();
    }
}

/// How many bases a scene may stand on, one on top of the other; deeper is taken for a mistake.
constexpr std::size_t kMaxBaseDepth = 8;

} // namespace

// Writes what the entry names onto obj and leaves the rest alone. With merging set, obj already
// has content from a template or a base, and component and child entries first look for a
// counterpart to change; without it, each of them adds something new.
void SceneLoader::overlay(GameObject& obj, const json& entry, LoadContext& ctx, bool merging) {
    if (!entry.is_object()) ctx.fail("expected an object description {\"name\": ..., \"components\": [...]}");
    for (auto it = entry.begin(); it != entry.end(); ++it) {
        const std::string& key = it.key();
        const json& v = *it;
        // build deals with the template, and the two lists are read further down. Keys that begin
        // with // are notes in the data.
        if (key == "template" || key == "components" || key == "children" || key.starts_with("//")) continue;
        ctx.push(key);
        if (key == "name") {
            if (!v.is_string()) ctx.fail("expected a text");
            obj.setName(v.get<std::string>());
        } else if (key == "tag") {
            if (!v.is_string()) ctx.fail("expected a text");
            obj.setTag(v.get<std::string>());
        } else if (key == "active") {
            if (!v.is_boolean()) ctx.fail("expected true or false");
            obj.setActiveFlag(v.get<bool>());
        } else if (key == "position") {
            obj.setLocalPosition(vec3(v, ctx, 0.0f));
        } else if (key == "rotation") {
            obj.setLocalRotation(number(v, ctx));
        } else if (key == "scale") {
            obj.setLocalScale(vec3(v, ctx, 1.0f));
        } else {
            ctx.fail("unknown object key '" + JsonText::cut(key) +
                     "' (expected name, tag, active, position, rotation, scale, "
                     "components, children or template)");
        }
        ctx.pop();
    }

    if (entry.contains("components")) {
        const json& list = entry["components"];
        ctx.push("components");
        if (!list.is_array()) ctx.fail("expected an array of components");
        std::map<const ComponentType*, int> seen;
        for (std::size_t i = 0; i < list.size(); ++i) {
            ctx.push(std::to_string(i));
            const json& ce = list[i];
            if (!ce.is_object() || !ce.contains("type") || !ce["type"].is_string())
                ctx.fail("a component needs a \"type\"");
            std::string typeName = ce["type"].get<std::string>();
            const ComponentType* type = ComponentType::find(typeName);
            if (!type) ctx.fail("unknown component type '" + JsonText::cut(typeName) + "'");
            if (!type->create) ctx.fail("component type '" + typeName + "' cannot be made on its own");
            Component* target = nullptr;
            if (merging) {
                // In an instance, the n-th entry of a type changes the n-th component of that type.
                int wanted = seen[type]++;
                // The type test comes first, so wanted counts down only on components of this
                // type. For the second entry of a type it starts at 1, passes the first such
                // component and stops at the next. Reaching the same component also lets readField
                // replace what a lower layer left pending there.
                for (const auto& c : obj.components())
                    if (&c->type() == type && wanted-- == 0) {
                        target = c.get();
                        break;
                    }
            }
            // Either nothing is being merged or obj has fewer components of this type than the
            // list has entries. obj takes ownership, and target stays usable for setting the
            // fields.
            if (!target) {
                auto made = type->create();
                target = made.get();
                obj.appendComponent(std::move(made));
            }
            applyComponent(*target, ce, ctx);
            ctx.pop();
        }
        ctx.pop();
    }

    if (entry.contains("children")) {
        const json& list = entry["children"];
        ctx.push("children");
        if (!list.is_array()) ctx.fail("expected an array of objects");
        // Keeps two entries from changing the same child: with one inherited child "Coin" and two
        // entries of that name, the first changes it and the second builds another.
        std::vector<GameObject*> matched;
        for (std::size_t i = 0; i < list.size(); ++i) {
            ctx.push(std::to_string(i));
            const json& ce = list[i];
            GameObject* existing = nullptr;
            // An entry with a template asks for a fresh instance, so it is not matched by name.
            if (merging && ce.is_object() && ce.contains("name") && !ce.contains("template") &&
                ce["name"].is_string())
                for (const auto& c : obj.children())
                    if (c->name() == ce["name"].get<std::string>() &&
                        std::find(matched.begin(), matched.end(), c.get()) == matched.end()) {
                        existing = c.get();
                        break;
                    }
            if (existing) {
                matched.push_back(existing);
                // The base for relative references stays as it is, since this child belongs to the
                // same instance as obj.
                overlay(*existing, ce, ctx, true);
            } else {
                obj.adoptChild(build(ce, ctx));
            }
            ctx.pop();
        }
        ctx.pop();
    }
}

// The caller owns the result, whose references are still pending. A template is cloned so that the
// entry's changes land on this instance and not on the object loadTemplate returned.
std::unique_ptr<GameObject> SceneLoader::build(const json& entry, LoadContext& ctx) {
    if (!entry.is_object()) ctx.fail("expected an object description {\"name\": ..., \"components\": [...]}");
    std::unique_ptr<GameObject> obj;
    GameObject* savedBase = ctx.base();
    bool merging = false;
    if (entry.contains("template")) {
        const json& t = entry["template"];
        ctx.push("template");
        if (!t.is_string()) ctx.fail("expected a template path");
        GameObject* tmpl = nullptr;
        try {
            tmpl = ctx.assets().loadTemplate(t.get<std::string>());
        } catch (const DataError& e) {
            ctx.failWithin(e);
        }
        ctx.pop();
        obj = tmpl->clone();
        merging = true;
    } else {
        obj = std::make_unique<GameObject>();
    }
    // Relative references inside an instance or a top-level object are read from its own root.
    if (merging || !savedBase) ctx.setBase(obj.get());
    overlay(*obj, entry, ctx, merging);
    // Gives the siblings read next their enclosing root back. At the top level this is null, which
    // lets the following object become its own root.
    ctx.setBase(savedBase);
    return obj;
}

// Appends to roots, the base's objects before the document's own. bases is the chain of base paths
// open at the moment, not a list of those seen so far, so two layers may not repeat a path within
// one chain.
void SceneLoader::buildScene(const json& doc, LoadContext& ctx,
                             std::vector<std::unique_ptr<GameObject>>& roots,
                             std::vector<std::string>& bases) {
    SceneLoader::checkFormat(doc, ctx);
    // Checked before the base is read: a scene that adds nothing to its base still needs the
    // array, if an empty one.
    if (!doc.contains("objects") || !doc["objects"].is_array())
        ctx.fail("a scene needs an \"objects\" array");
    if (doc.contains("base")) {
        ctx.push("base");
        const json& b = doc["base"];
        if (!b.is_string()) ctx.fail("expected the asset path of a scene base, such as \"levels/Level\"");
        std::string path = b.get<std::string>();
        const std::string shownPath = JsonText::cut(path);
        // The scene first loaded is not in the chain itself. If A stands on B and B on A, the
        // chain grows to B, A, and the repeated B is caught.
        if (std::find(bases.begin(), bases.end(), path) != bases.end())
            ctx.fail("scene base '" + shownPath + "' stands on itself");
        // The eighth base arrives with seven in the chain and passes; the ninth finds eight and
        // fails.
        if (bases.size() >= kMaxBaseDepth)
            ctx.fail("more than " + std::to_string(kMaxBaseDepth) + " scene bases on top of each other");
        auto file = ctx.assets().resolve(path + ".json");
        if (!file)
            ctx.fail("scene base '" + shownPath + "' not found (no " + shownPath + ".json under the assets)");
        std::string text;
        try {
            text = Assets::readText(*file);
        } catch (const DataError& e) {
            ctx.failWithin(e);
        }
        json baseDoc = JsonText::parse(file->string(), text);
        bases.push_back(path);
        // The place changes after the parse, whose errors name the file themselves, and before the
        // recursion, so that messages and pending work from the base point into its own file.
        // leave restores this document's place with "base" still on it, for the pop below.
        LoadContext::Place here = ctx.enter(file->string());
        buildScene(baseDoc, ctx, roots, bases);
        ctx.leave(std::move(here));
        bases.pop_back();
        ctx.pop();
    }

    // Only roots the base supplied can be matched. If it left 3, the search covers indices 0 to 2,
    // so two entries sharing a new name become two roots. Without a base the count is 0 and each
    // entry is built.
    const std::size_t fromBase = roots.size();
    std::vector<GameObject*> matched;
    ctx.push("objects");
    for (std::size_t i = 0; i < doc["objects"].size(); ++i) {
        ctx.push(std::to_string(i));
        const json& entry = doc["objects"][i];
        GameObject* existing = nullptr;
        if (entry.is_object() && entry.contains("name") && entry["name"].is_string() &&
            !entry.contains("template"))
            for (std::size_t r = 0; r < fromBase && !existing; ++r)
                if (roots[r]->name() == entry["name"].get<std::string>() &&
                    std::find(matched.begin(), matched.end(), roots[r].get()) == matched.end())
                    existing = roots[r].get();
        if (existing) {
            matched.push_back(existing);
            ctx.setBase(existing);
            overlay(*existing, entry, ctx, true);
            // build makes a plain object its own root only when no base is set, so a leftover here
            // would misdirect the next entry's relative references.
            ctx.setBase(nullptr);
        } else {
            roots.push_back(build(entry, ctx));
        }
        ctx.pop();
    }
    ctx.pop();
}

std::vector<std::unique_ptr<GameObject>> SceneLoader::loadScene(Assets& assets, const std::string& file,
                                                                std::string_view text) {
    json doc = JsonText::parse(file, text);
    LoadContext ctx(assets, file);
    std::vector<std::unique_ptr<GameObject>> roots;
    std::vector<std::string> bases;
    buildScene(doc, ctx, roots, bases);
    std::vector<GameObject*> rawRoots;
    for (const auto& r : roots)
        rawRoots.push_back(r.get());
    // References wait until now because they may lead to objects that come later in the document.
    // The context keeps only a pointer to rawRoots, so the vector must stay alive and unchanged
    // until resolveReferences returns.
    ctx.setSceneRoots(&rawRoots);
    ctx.resolveReferences();
    return roots;
}

std::unique_ptr<GameObject> SceneLoader::loadTemplate(Assets& assets, const std::string& file,
                                                      std::string_view text) {
    json doc = JsonText::parse(file, text);
    LoadContext ctx(assets, file);
    SceneLoader::checkFormat(doc, ctx);
    if (!doc.contains("object")) ctx.fail("a template needs an \"object\"");
    ctx.push("object");
    auto root = build(doc["object"], ctx);
    ctx.pop();
    // With the template's root as the only scene root, a path that starts with / must name that
    // root first, as in /Root/Child, and cannot reach into a scene that uses the template.
    std::vector<GameObject*> rawRoots{root.get()};
    ctx.setSceneRoots(&rawRoots);
    ctx.resolveReferences();
    return root;
}

} // namespace engine
