#include "engine/core/Log.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using testsupport::runGame;
using testsupport::TempDir;

namespace {

std::string engineFixtures() {
    return (testsupport::fixtures() / "engine").string();
}

/// Runs the program and captures what it printed on stderr.
int runCapturingErrors(std::vector<std::string> args, std::string& err) {
    testing::internal::CaptureStderr();
    int code = runGame(std::move(args));
    err = testing::internal::GetCapturedStderr();
    return code;
}

} // namespace

TEST(App, HeadlessRunWritesTheDocumentedDump) {
    TempDir dir;
    std::string dump = (dir.path() / "out.json").string();
    ASSERT_EQ(runGame({"--headless", "--assets", engineFixtures(), "--scene", "Lifecycle", "--frames", "10",
                       "--prefs", (dir.path() / "p.sqlite3").string(), "--dump", dump}),
              0);
    auto doc = nlohmann::json::parse(testsupport::readFile(dump));
    EXPECT_EQ(doc["frame"], 10);
    EXPECT_EQ(doc["scene"]["name"], "Lifecycle");
    EXPECT_EQ(doc["scene"]["buildIndex"], 0);
    EXPECT_EQ(doc["timeScale"], 1.0);
    EXPECT_NEAR(doc["time"].get<double>(), 10.0 / 60.0, 1e-4);
    const nlohmann::json* b = nullptr;
    for (const auto& o : doc["objects"])
        if (o["path"] == "/B") b = &o;
    ASSERT_NE(b, nullptr);
    EXPECT_EQ((*b)["tag"], "Shared");
    EXPECT_EQ((*b)["components"][0]["type"], "Probe");
    EXPECT_EQ((*b)["components"][0]["fields"]["partner"], "/A/A1") << "references are dumped as paths";
    EXPECT_TRUE(doc.contains("counters"));
    EXPECT_TRUE(doc["sounds"].is_array());
}

TEST(App, ScriptCommandsRunAtTheirFramesAndQuitEndsTheRun) {
    TempDir dir;
    auto script =
        dir.write("s.txt", "# comment\n3 dump " + (dir.path() / "at3.json").string() + "\n5 quit\n");
    ASSERT_EQ(runGame({"--headless", "--assets", engineFixtures(), "--scene", "Lifecycle", "--script",
                       script.string(), "--prefs", "", "--dump", (dir.path() / "end.json").string()}),
              0);
    // Commands of frame 3 run before frame 3: two frames have passed.
    EXPECT_EQ(nlohmann::json::parse(testsupport::readFile(dir.path() / "at3.json"))["frame"], 2);
    EXPECT_EQ(nlohmann::json::parse(testsupport::readFile(dir.path() / "end.json"))["frame"], 4);
}

TEST(App, BadArgumentsAndScriptsExitWithTwoNamingTheLine) {
    TempDir dir;
    struct Case {
        std::string script;
        std::string expected;
    };
    const Case cases[] = {
        {"1 down 10\n", "s.txt:1: expected down X Y"},
        {"\n0 up\n", "s.txt:2: the line must start with a frame number"},
        {"4 fly 1 2\n", "s.txt:1: unknown command 'fly'"},
        {"2 joystick 2 0\n", "joystick values lie in [-1, 1]"},
        {"2 key Left sideways\n", "expected key NAME down|up"},
        {"2 click /Nowhere\n", "s.txt:1: no active object '/Nowhere' to click"},
    };
    for (const Case& c : cases) {
        auto script = dir.write("s.txt", c.script);
        std::string err;
        EXPECT_EQ(runCapturingErrors({"--headless", "--assets", engineFixtures(), "--scene", "Lifecycle",
                                      "--prefs", "", "--frames", "5", "--script", script.string()},
                                     err),
                  2)
            << c.script;
        EXPECT_NE(err.find(c.expected), std::string::npos) << err;
    }
    std::string err;
    EXPECT_EQ(runCapturingErrors({"--headless", "--frames", "-3"}, err), 2);
    EXPECT_EQ(runCapturingErrors({"--headless", "--size", "wide"}, err), 2);
    EXPECT_NE(err.find("--size"), std::string::npos);
}

TEST(App, BadSceneDataExitsWithThreeNamingFileAndProblem) {
    struct Case {
        std::string file;
        std::string text;
        std::string expected;
    };
    const Case cases[] = {
        {"scenes/Bad.json", "{\"format\": 1,\n \"objects\": [ {\"name\": \"x\",, } ]}",
         "Bad.json: malformed JSON at line 2"},
        {"scenes/Bad.json", R"({"format": 1, "objects": [{"components": [{"type": "NoSuchThing"}]}]})",
         "/objects/0/components/0: unknown component type 'NoSuchThing'"},
        {"scenes/Bad.json", R"({"format": 1, "objects": [{"components": [{"type": "Probe", "colour": 3}]}]})",
         "/objects/0/components/0/colour: unknown field 'colour' on Probe"},
        {"scenes/Bad.json",
         R"({"format": 1, "objects": [{"components": [{"type": "Probe", "counter": "many"}]}]})",
         "/objects/0/components/0/counter: expected a whole number"},
        {"scenes/Bad.json", R"({"format": 1, "objects": [{"template": "things/Missing"}]})",
         "template 'things/Missing' not found"},
        {"scenes/Bad.json", R"({"format": 1, "objects": [{"template": "../secrets/key"}]})",
         "template '../secrets/key' not found"},
        {"scenes/Bad.json",
         R"({"format": 1, "objects": [{"components": [{"type": "Probe", "partner": "/Ghost"}]}]})",
         "no object at path '/Ghost'"},
        {"scenes/Bad.json", R"({"format": 9, "objects": []})", "format 9 is not readable by this build"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        dir.write(c.file, c.text);
        dir.write("secrets/key.json", R"({"format": 1, "object": {}})");
        std::string err;
        EXPECT_EQ(runCapturingErrors({"--headless", "--assets", (dir.path()).string(), "--scene", "Bad",
                                      "--prefs", "", "--frames", "1"},
                                     err),
                  3)
            << c.text;
        EXPECT_NE(err.find(c.expected), std::string::npos) << "wanted: " << c.expected << "\ngot: " << err;
    }
}

TEST(App, UnknownSceneIsBadData) {
    std::string err;
    EXPECT_EQ(runCapturingErrors(
                  {"--headless", "--assets", engineFixtures(), "--scene", "Nope", "--prefs", ""}, err),
              3);
    EXPECT_NE(err.find("scenes/Nope.json: no such scene"), std::string::npos) << err;
    EXPECT_EQ(
        runCapturingErrors({"--headless", "--assets", engineFixtures(), "--scene", "7", "--prefs", ""}, err),
        3);
    EXPECT_NE(err.find("no scene with build index 7"), std::string::npos) << err;
}
