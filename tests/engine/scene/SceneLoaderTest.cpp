/*
 * Loads small JSON scenes through a real engine and checks either the objects that come out or the
 * DataError that stops the load. The first test reads stored fixtures; the others write their
 * files into a temporary directory, hand it to makeEngine as the asset root and load a scene from
 * it by name. Results are read back through paths, either as live Probe components or as the JSON
 * a field writes for the state dump. Cases of one kind share a test body and differ in the file
 * texts and the expected result. The files must be in place before the load that names them.
 */
#include "engine/core/DataError.h"
#include "engine/debug/StateDump.h"
#include "engine/scene/Engine.h"
#include "engine/ui/Button.h"
#include "support/Probe.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using engine::GameObject;
using nlohmann::json;

namespace {

// Gives null both when the path leads nowhere and when the object there has no Probe, so a caller
// that dereferences the result at once relies on the scene holding both.
Probe* probe(engine::Engine& e, const char* path) {
    GameObject* o = e.findByPath(path);
    return o ? o->getComponent<Probe>() : nullptr;
}

/// A field of the first component of a type on an object, as the state dump writes it.
json fieldValue(engine::Engine& e, const std::string& path, const std::string& type,
                const std::string& name) {
    // Failures come back as JSON strings instead of being thrown: a wrong path compares as "no
    // object /X" against the expected value, and the failed check then prints the reason.
    GameObject* o = e.findByPath(path);
    if (!o) return "no object " + path;
    for (const auto& c : o->components()) {
        if (c->type().name != type) continue;
        const engine::Field* f = c->type().findField(name);
        // The search ends at the first component of the type, even when it lacks the field; later
        // ones of that type are not tried.
        if (!f) return "no field " + name;
        json out;
        // The field's own type does the writing, which fixes the form the expected values must
        // take: references as full paths, so "Inner" below X reads "/X/Inner", and records with
        // the fields the data left out, such as "weight": 0. The address is taken from what self()
        // returns for the component, not from the base class pointer directly.
        f->type->write(f->address(c->type().self(c.get())), out);
        return out;
    }
    return "no " + type + " on " + path;
}

} // namespace

// Flat stands on Kitchen, which stands on Room: each layer changes what it names and adds the rest.
TEST(SceneBase, AScenesObjectsAreLaidOverItsBasesByNameAndTheRestAdded) {
    auto e = testsupport::makeEngine({testsupport::fixtures() / "engine"});
    e->loadSceneNow("Flat");
    std::vector<std::string> names;
    for (const auto& r : e->sceneRoots())
        names.push_back(r->name());
    // Compares the whole list, order included, so a root that is lost, doubled by a second layer
    // or moved shows up here, where lookups by path could miss it.
    EXPECT_EQ(names, (std::vector<std::string>{"Door", "Lamp", "Stove", "Window"}));

    EXPECT_EQ(e->findByPath("/Lamp")->position(), (engine::Vec3{3, 4, 0}));
    // ASSERT, not EXPECT: the next lines dereference this Probe, and a null would end the whole
    // test program instead of failing one test.
    ASSERT_TRUE(probe(*e, "/Lamp/Bulb"));
    EXPECT_EQ(probe(*e, "/Lamp/Bulb")->counter, 6) << "the middle layer's value";
    EXPECT_EQ(probe(*e, "/Lamp/Bulb")->label, "Bulb") << "what no layer above changes stays";
    EXPECT_EQ(probe(*e, "/Door")->counter, 1);
    // References are compared by address: whichever layer wrote one, it must lead to the very
    // object in the merged scene that the path finds.
    EXPECT_EQ(probe(*e, "/Door")->partner.get(), e->findByPath("/Stove")) << "the top layer's reference";
    EXPECT_EQ(probe(*e, "/Stove")->partner.get(), e->findByPath("/Lamp/Bulb"));
    EXPECT_EQ(probe(*e, "/Window")->partner.get(), e->findByPath("/Door"));
    // Counted because getComponent returns a single Probe whether the object holds one or two; a
    // layer that appended its entry instead of changing the one below would go unseen.
    EXPECT_EQ(e->findByPath("/Lamp")->getComponents<Probe>().size(), 1u) << "changed, not added";
}

// One scene that must fail to load. The texts are whole files, and the message is the part of the
// error to look for, starting at the file name so that it pins down which layer is blamed.
struct BadBase {
    // Becomes the end of the test's name through the function at the end of the case list, so it
    // must be unique there and made of letters and digits, as GoogleTest requires.
    const char* name;
    const char* scene;
    const char* base;
    const char* message;
};

class SceneBaseRefused : public ::testing::TestWithParam<BadBase> {};

TEST_P(SceneBaseRefused, WithAMessageNamingTheFileAndThePlace) {
    const BadBase& c = GetParam();
    testsupport::TempDir dir;
    dir.write("scenes/S.json", c.scene);
    // An empty text means no base file is written, not an empty one: that would be a different
    // error from a base that isn't there.
    if (*c.base) dir.write("bases/B.json", c.base);
    auto e = testsupport::makeEngine({dir.path()});
    try {
        e->loadSceneNow("S");
        // Reached when the load throws nothing. FAIL records the failure and returns; it does not
        // throw, so the handler below can't swallow it.
        FAIL() << "loaded";
    } catch (const engine::DataError& err) {
        // Searches for a part of the text, so what stands before the file name or after the
        // expected words doesn't matter.
        EXPECT_NE(std::string(err.what()).find(c.message), std::string::npos) << err.what();
    }
}

// The place in a message is counted within the file it names. In the last case the faulty object
// is entry 0 of B.json, and the error says /objects/0 there, although the scene S has an entry 0
// of its own. For OnItself the blame falls on B.json too, since S may stand on B and it is B that
// names itself.
INSTANTIATE_TEST_SUITE_P(
    Cases, SceneBaseRefused,
    ::testing::Values(
        BadBase{"Missing", R"({"format": 1, "base": "bases/Gone", "objects": []})", "",
                "S.json: /base: scene base 'bases/Gone' not found"},
        BadBase{"NotAText", R"({"format": 1, "base": 3, "objects": []})", "",
                "S.json: /base: expected the asset path of a scene base"},
        BadBase{"OnItself", R"({"format": 1, "base": "bases/B", "objects": []})",
                R"({"format": 1, "base": "bases/B", "objects": []})",
                "B.json: /base: scene base 'bases/B' stands on itself"},
        BadBase{
            "BadReferenceInTheBase", R"({"format": 1, "base": "bases/B", "objects": [{"name": "X"}]})",
            R"({"format": 1, "objects": [{"name": "Y", "components": [{"type": "Probe", "partner": "/Z"}]}]})",
            "B.json: /objects/0/components/0/partner: no object at path '/Z'"}),
    [](const auto& info) { return std::string(info.param.name); });

// A scene that changes what its base wrote, for every kind of field: the scene's value is the one that
// stays, whole, and a reference the base left to resolve is written into the value as it stands at the
// end of the load, or nowhere when the scene replaced it. Lists that grew or shrank used to take the
// base's pending references through pointers into their old storage (a heap-use-after-free).
struct Override {
    const char* name;
    /// Root "X" in the base (beside the roots A, B and C, each with a Probe), the middle layer's
    /// entries ("" for none: the scene stands on the base itself) and the scene's entries.
    const char* base;
    const char* middle;
    const char* scene;
    /// Where to look and what the field must hold: object path, component type, field, JSON.
    struct Expect {
        const char* path;
        const char* type;
        const char* field;
        // Parsed before the comparison, so spacing and key order are free, but it must be valid
        // JSON: a path needs its own quotes inside the literal, as in "/B", and none is written
        // null.
        const char* value;
    };
    std::vector<Expect> expect;
};

class OverrideThroughABase : public ::testing::TestWithParam<Override> {};

TEST_P(OverrideThroughABase, LeavesTheTopLayersValue) {
    const Override& c = GetParam();
    testsupport::TempDir dir;
    // The case's text follows a comma after root C, so it must hold at least one complete object;
    // an empty one would leave a trailing comma, which JSON forbids.
    dir.write("bases/B.json", std::string(R"({"format": 1, "objects": [
        {"name": "A", "components": [{"type": "Probe"}]},
        {"name": "B", "components": [{"type": "Probe"}]},
        {"name": "C", "components": [{"type": "Probe"}]},
        )") + c.base + "]}");
    // Names the layer the scene will stand on: S on B for two layers, or S on M on B when the case
    // has a middle one.
    std::string below = "bases/B";
    if (*c.middle) {
        dir.write("bases/M.json",
                  std::string(R"({"format": 1, "base": "bases/B", "objects": [)") + c.middle + "]}");
        below = "bases/M";
    }
    dir.write("scenes/S.json",
              std::string(R"({"format": 1, "base": ")") + below + R"(", "objects": [)" + c.scene + "]}");
    // Written for each case, though just ATemplateInstancesLists names it. The template fills both
    // lists itself, so there a list has up to three writers: template, base and scene. The
    // template's link has weight 3, and the expected first record has weight 0, which shows that
    // nothing of the template's record is left under the scene's.
    dir.write("things/T.json", R"({"format": 1, "object": {"name": "T", "children": [{"name": "Inner"}],
        "components": [{"type": "Probe", "partners": ["Inner"], "links": [{"to": "Inner", "weight": 3}]}]}})");
    auto e = testsupport::makeEngine({dir.path()});
    e->loadSceneNow("S");
    for (const auto& x : c.expect)
        EXPECT_EQ(fieldValue(*e, x.path, x.type, x.field), json::parse(x.value)) << x.path << " " << x.field;
}

// Two rules run through the cases. A list is replaced whole: links of one record with weight 7
// under a scene's two records gives weights 0 and 2. A single record is merged field by field:
// {"to": "/A", "weight": 1} under {"weight": 2} keeps "/A" and takes the 2. Null counts as a
// value, so in ThreeLayers the middle layer's null for partner hides the base's "/A", and the
// scene, which doesn't name partner, leaves it null.
INSTANTIATE_TEST_SUITE_P(
    EveryFieldKind, OverrideThroughABase,
    ::testing::Values(
        Override{"ALongerListOfReferences",
                 R"({"name": "X", "components": [{"type": "Probe", "partners": ["/A"]}]})",
                 "",
                 R"({"name": "X", "components": [{"type": "Probe", "partners": ["/A", "/B", "/C"]}]})",
                 {{"/X", "Probe", "partners", R"(["/A", "/B", "/C"])"}}},
        Override{"AShorterListOfReferences",
                 R"({"name": "X", "components": [{"type": "Probe", "partners": ["/A", "/B", "/C"]}]})",
                 "",
                 R"({"name": "X", "components": [{"type": "Probe", "partners": ["/C"]}]})",
                 {{"/X", "Probe", "partners", R"(["/C"])"}}},
        Override{"AnEmptyListOfReferences",
                 R"({"name": "X", "components": [{"type": "Probe", "partners": ["/A", "/B"]}]})",
                 "",
                 R"({"name": "X", "components": [{"type": "Probe", "partners": []}]})",
                 {{"/X", "Probe", "partners", "[]"}}},
        Override{"AListOfValues",
                 R"({"name": "X", "components": [{"type": "Probe", "numbers": [1, 2]}]})",
                 "",
                 R"({"name": "X", "components": [{"type": "Probe", "numbers": [3, 4, 5]}]})",
                 {{"/X", "Probe", "numbers", "[3, 4, 5]"}}},
        Override{"AListOfComponentReferences",
                 R"({"name": "X", "components": [{"type": "Probe", "peers": ["/A"]}]})",
                 "",
                 R"({"name": "X", "components": [{"type": "Probe", "peers": ["/B", "/C", "/A"]}]})",
                 {{"/X", "Probe", "peers", R"(["/B", "/C", "/A"])"}}},
        Override{
            "AListOfRecordsHoldingReferences",
            R"({"name": "X", "components": [{"type": "Probe", "links": [{"to": "/A", "weight": 7}]}]})",
            "",
            R"({"name": "X", "components": [{"type": "Probe", "links": [{"to": "/B"}, {"to": "/C", "weight": 2}]}]})",
            // The first record is the scene's own, not the base's with the scene's fields on top.
            {{"/X", "Probe", "links", R"([{"to": "/B", "weight": 0}, {"to": "/C", "weight": 2}])"}}},
        Override{"ClickActions",
                 R"({"name": "X", "components": [{"type": "Button", "onClick": [
                     {"target": "/A", "component": "Probe", "operation": "PokeWith", "argument": "int", "intArg": 4}]}]})",
                 "",
                 R"({"name": "X", "components": [{"type": "Button", "onClick": [
                     {"target": "/B", "component": "Probe", "operation": "Poke"},
                     {"target": "/A", "component": "Probe", "operation": "Poke"}]}]})",
                 {{"/X", "Button", "onClick", R"([
                     {"target": "/B", "component": "Probe", "operation": "Poke", "argument": "none", "intArg": 0, "textArg": ""},
                     {"target": "/A", "component": "Probe", "operation": "Poke", "argument": "none", "intArg": 0, "textArg": ""}])"}}},
        Override{"AReferenceSetToNone",
                 R"({"name": "X", "components": [{"type": "Probe", "partner": "/A", "peer": "/A"}]})",
                 "",
                 R"({"name": "X", "components": [{"type": "Probe", "partner": null, "peer": null}]})",
                 {{"/X", "Probe", "partner", "null"}, {"/X", "Probe", "peer", "null"}}},
        Override{"AReferenceChanged",
                 R"({"name": "X", "components": [{"type": "Probe", "partner": "/A", "peer": "/A"}]})",
                 "",
                 R"({"name": "X", "components": [{"type": "Probe", "partner": "/B", "peer": "/C"}]})",
                 {{"/X", "Probe", "partner", R"("/B")"}, {"/X", "Probe", "peer", R"("/C")"}}},
        Override{"ARecordsValueChangedAndItsReferenceKept",
                 R"({"name": "X", "components": [{"type": "Probe", "link": {"to": "/A", "weight": 1}}]})",
                 "",
                 R"({"name": "X", "components": [{"type": "Probe", "link": {"weight": 2}}]})",
                 {{"/X", "Probe", "link", R"({"to": "/A", "weight": 2})"}}},
        Override{
            "ARecordsReferenceChanged",
            R"({"name": "X", "components": [{"type": "Probe", "link": {"to": "/A", "weight": 1}},
                                                 {"type": "Probe", "link": {"to": "/A"}}]})",
            "",
            R"({"name": "X", "components": [{"type": "Probe", "link": {"to": "/B"}}, {"type": "Probe", "link": {"to": null}}]})",
            {{"/X", "Probe", "link", R"({"to": "/B", "weight": 1})"}}},
        Override{
            "AChildsList",
            R"({"name": "X", "children": [{"name": "Kid", "components": [{"type": "Probe", "partners": ["/A"]}]}]})",
            "",
            R"({"name": "X", "children": [{"name": "Kid", "components": [{"type": "Probe", "partners": ["/A", "Kid", "/C"]}]}]})",
            {{"/X/Kid", "Probe", "partners", R"(["/A", "/X/Kid", "/C"])"}}},
        Override{
            "ATemplateInstancesLists",
            R"({"name": "X", "template": "things/T", "components": [{"type": "Probe", "partners": ["Inner", "/A"]}]})",
            "",
            R"({"name": "X", "components": [{"type": "Probe", "partners": ["/B", "Inner", "/C"],
                     "links": [{"to": "/A"}, {"to": "Inner", "weight": 1}]}]})",
            {{"/X", "Probe", "partners", R"(["/B", "/X/Inner", "/C"])"},
             {"/X", "Probe", "links", R"([{"to": "/A", "weight": 0}, {"to": "/X/Inner", "weight": 1}])"}}},
        Override{
            "ThreeLayers",
            R"({"name": "X", "components": [{"type": "Probe", "partners": ["/A"], "partner": "/A"}]})",
            R"({"name": "X", "components": [{"type": "Probe", "partners": ["/A", "/B"], "partner": null}]})",
            R"({"name": "X", "components": [{"type": "Probe", "partners": ["/C", "/B", "/A"]}]})",
            {{"/X", "Probe", "partners", R"(["/C", "/B", "/A"])"}, {"/X", "Probe", "partner", "null"}}},
        Override{
            "WhatTheSceneDoesNotNameStays",
            R"({"name": "X", "components": [{"type": "Probe", "partners": ["/A", "/B"], "peer": "/C", "numbers": [1]}]})",
            "",
            R"({"name": "X", "components": [{"type": "Probe", "counter": 3}]})",
            {{"/X", "Probe", "partners", R"(["/A", "/B"])"},
             {"/X", "Probe", "peer", R"("/C")"},
             {"/X", "Probe", "numbers", "[1]"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Templates may stand 16 deep, each naming the next; one more is refused. At the limit, with every file
// nested as deep as a data file may be, the load still fits the stack (checked under ASan, whose frames
// are largest).
TEST(TemplateChain, SixteenDeepLoadsAndSeventeenIsRefused) {
    testsupport::TempDir dir;
    // The most that fits: the file's outer object is level 1, the 30 wrappers take 60 more, and in
    // the last file the End object, its component list and the Probe bring it to exactly 64. One
    // more wrapper would make 66.
    const int levels = 30; // two JSON levels each, within the 64 a file may nest
    // Writes chain/0 to chain/16, where file i names file i + 1 and file 16 ends the chain with a
    // Probe. Starting at chain/1 therefore uses 16 templates and starting at chain/0 uses 17, so
    // one set of files serves both sides of the limit.
    for (int i = 0; i < 17; ++i) {
        std::string inner = i + 1 < 17
                                ? R"({"name": "Next", "template": "chain/)" + std::to_string(i + 1) + R"("})"
                                : R"({"name": "End", "components": [{"type": "Probe", "counter": 7}]})";
        // Wraps from the inside out, which puts the reference to the next template at the bottom
        // of the file, where the loader is already deepest when it goes on to the next one.
        for (int d = 0; d < levels; ++d)
            inner = R"({"name": "N", "children": [)" + inner + "]}";
        dir.write("chain/" + std::to_string(i) + ".json", R"({"format": 1, "object": )" + inner + "}");
    }
    dir.write("scenes/Deep.json", R"({"format": 1, "objects": [{"name": "Top", "template": "chain/1"}]})");
    dir.write("scenes/TooDeep.json", R"({"format": 1, "objects": [{"name": "Top", "template": "chain/0"}]})");
    auto e = testsupport::makeEngine({dir.path()});
    e->loadSceneNow("Deep");
    const GameObject* o = e->findByPath("/Top");
    int depth = 0;
    // Each object on the way has a single child, so following the first one walks the entire chain
    // and stops at End.
    while (o && !o->children().empty()) {
        o = o->children()[0].get();
        ++depth;
    }
    // Null here means /Top itself was not found, since the walk stops before it could step to a
    // missing child.
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->name(), "End");
    // An instance takes the place of its template's outermost object, so each file adds 30 steps,
    // not 31: from Top down to End that is 16 * 30 = 480.
    EXPECT_EQ(depth, 16 * levels) << "every level of every file";
    try {
        // A fresh asset store: the first has the templates from chain/1 on loaded already.
        testsupport::makeEngine({dir.path()})->loadSceneNow("TooDeep");
        FAIL() << "loaded";
    } catch (const engine::DataError& err) {
        EXPECT_NE(std::string(err.what()).find("templates may stand at most 16 deep"), std::string::npos)
            << err.what();
    }
}

// What a component keeps for itself as it runs (a button's press, the panel a scroll view shows) is in
// its field table for the state dump, but data that sets it is refused wherever it is written: in a
// scene, in a template, in a template instance or in a scene's base.
struct RuntimeWrite {
    // Ends the test's name, under the same rules as in BadBase.
    const char* name;
    /// Files by path: the scene S is loaded.
    std::vector<std::pair<const char*, const char*>> files;
    // May stop short of the full sentence; the InAScene case carries the longest form, with the
    // reason for the refusal.
    const char* message;
};

class RuntimeFieldRefused : public ::testing::TestWithParam<RuntimeWrite> {};

TEST_P(RuntimeFieldRefused, NamingTheFileThePlaceAndTheField) {
    testsupport::TempDir dir;
    for (const auto& [path, text] : GetParam().files)
        dir.write(path, text);
    auto e = testsupport::makeEngine({dir.path()});
    try {
        e->loadSceneNow("S");
        FAIL() << "loaded";
    } catch (const engine::DataError& err) {
        EXPECT_NE(std::string(err.what()).find(GetParam().message), std::string::npos) << err.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RuntimeFieldRefused,
    ::testing::Values(
        RuntimeWrite{
            "InAScene",
            {{"scenes/S.json",
              R"({"format": 1, "objects": [{"name": "B", "components": [{"type": "Button", "pressed": true}]}]})"}},
            "S.json: /objects/0/components/0/pressed: pressed is runtime state of Button, set as it runs; "
            "scene data may not set it"},
        RuntimeWrite{
            "InATemplate",
            {{"scenes/S.json", R"({"format": 1, "objects": [{"template": "things/T"}]})"},
             {"things/T.json",
              R"({"format": 1, "object": {"name": "T", "components": [{"type": "ScrollView", "currentPanel": 2}]}})"}},
            "T.json: /object/components/0/currentPanel: currentPanel is runtime state of ScrollView"},
        RuntimeWrite{
            "InATemplateInstance",
            {{"scenes/S.json",
              R"({"format": 1, "objects": [{"template": "things/T", "components": [{"type": "ScrollView", "scrollPosition": 1.5}]}]})"},
             {"things/T.json",
              R"({"format": 1, "object": {"name": "T", "components": [{"type": "ScrollView"}]}})"}},
            "S.json: /objects/0/components/0/scrollPosition: scrollPosition is runtime state"},
        RuntimeWrite{
            "InABase",
            {{"scenes/S.json", R"({"format": 1, "base": "bases/B", "objects": []})"},
             {"bases/B.json",
              R"({"format": 1, "objects": [{"name": "A"}, {"name": "J", "components": [{"type": "Joystick", "dragging": true}]}]})"}},
            "B.json: /objects/1/components/0/dragging: dragging is runtime state of Joystick"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RuntimeField, IsWrittenToTheDumpLikeAnyOther) {
    testsupport::TempDir dir;
    dir.write("scenes/S.json",
              R"({"format": 1, "objects": [{"name": "B", "components": [{"type": "Button"}]}]})");
    auto e = testsupport::makeEngine({dir.path()});
    e->loadSceneNow("S");
    // Set from code, the way open to runtime state, since the same value in the scene's data would
    // be refused. No frame runs before the dump, so nothing updates the button in between.
    e->findByPath("/B")->getComponent<engine::Button>()->setPressed(true);
    const json dump = json::parse(engine::StateDump::toJson(*e));
    // Index 0 is enough twice over: the scene has one root, and the Button is the one component
    // its data gives it.
    EXPECT_EQ(dump["objects"][0]["components"][0]["fields"]["pressed"], json(true));
}
