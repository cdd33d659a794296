/*
 * Loads scenes that stand on a base scene and checks both the merged result and the errors for
 * bases that cannot be used. The good case reads a three-layer fixture and follows values and
 * references through the finished object tree. The bad cases write small files to a temporary
 * folder, load them and compare the DataError's text.
 */
#include "engine/core/DataError.h"
#include "engine/scene/Engine.h"
#include "support/Probe.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using engine::GameObject;

namespace {

// Gives null both when nothing is at the path and when the object there has no Probe.
Probe* probe(engine::Engine& e, const char* path) {
    GameObject* o = e.findByPath(path);
    return o ? o->getComponent<Probe>() : nullptr;
}

} // namespace

// Flat stands on Kitchen, which stands on Room: each layer changes what it names and adds the rest.
TEST(SceneBase, AScenesObjectsAreLaidOverItsBasesByNameAndTheRestAdded) {
    auto e = testsupport::makeEngine({testsupport::fixtures() / "engine"});
    e->loadSceneNow("Flat");
    std::vector<std::string> names;
    // The names are compared as a list, so the order of the merged roots counts as well as their
    // presence.
    for (const auto& r : e->sceneRoots())
        names.push_back(r->name());
    EXPECT_EQ(names, (std::vector<std::string>{"Door", "Lamp", "Stove", "Window"}));

    EXPECT_EQ(e->findByPath("/Lamp")->position(), (engine::Vec3{3, 4, 0}));
    ASSERT_TRUE(probe(*e, "/Lamp/Bulb"));
    EXPECT_EQ(probe(*e, "/Lamp/Bulb")->counter, 6) << "the middle layer's value";
    EXPECT_EQ(probe(*e, "/Lamp/Bulb")->label, "Bulb") << "what no layer above changes stays";
    EXPECT_EQ(probe(*e, "/Door")->counter, 1);
    EXPECT_EQ(probe(*e, "/Door")->partner.get(), e->findByPath("/Stove")) << "the top layer's reference";
    EXPECT_EQ(probe(*e, "/Stove")->partner.get(), e->findByPath("/Lamp/Bulb"));
    EXPECT_EQ(probe(*e, "/Window")->partner.get(), e->findByPath("/Door"));
    EXPECT_EQ(e->findByPath("/Lamp")->getComponents<Probe>().size(), 1u) << "changed, not added";
}

// One refused load: scene becomes S.json and base becomes B.json, which is not written when base
// is empty. The message is only the part of the error text that must appear.
struct BadBase {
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
    if (*c.base) dir.write("bases/B.json", c.base);
    auto e = testsupport::makeEngine({dir.path()});
    try {
        e->loadSceneNow("S");
        // Reached only if the load did not throw, and ends the test as failed.
        FAIL() << "loaded";
    } catch (const engine::DataError& err) {
        EXPECT_NE(std::string(err.what()).find(c.message), std::string::npos) << err.what();
    }
}

// The first two cases fail in the scene file, the last two inside its base, so their messages must
// name B.json. In "OnItself" the scene loads B, whose own base is B again. The names become part
// of the test names, so they must be unique and without spaces.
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
