#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

// Every recording in tests/replays/ is a regression test: played back it must reach the state its run
// reached (the recording's own hash), and show what its NAME.expect.json says the run's last frame
// showed. A run that found a fault is kept there the same way (tests/replays/make.sh records them).

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

std::vector<fs::path> recordings() {
    std::vector<fs::path> found;
    for (const auto& f : fs::directory_iterator(TOWSMASH_TEST_REPLAYS))
        if (f.path().extension() == ".towsmash-replay") found.push_back(f.path());
    std::sort(found.begin(), found.end());
    return found;
}

std::string testName(const testing::TestParamInfo<fs::path>& info) {
    std::string name = info.param.stem().string();
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

class RecordedRun : public testing::TestWithParam<fs::path> {};

} // namespace

TEST_P(RecordedRun, PlaysBackToTheStateItRecorded) {
    const fs::path recording = GetParam();
    testsupport::TempDir dir;
    const fs::path dump = dir.path() / "end.json";
    ASSERT_EQ(testsupport::runGame({"--headless", "--replay", recording.string(), "--dump", dump.string()}),
              0)
        << recording.filename() << " no longer plays as it was recorded (see the message above; "
        << "tests/replays/make.sh records it anew when the change was meant)";
    fs::path expected = recording;
    expected.replace_extension(".expect.json");
    ASSERT_TRUE(fs::exists(expected)) << expected;
    const json want = json::parse(testsupport::readFile(expected));
    const json got = json::parse(testsupport::readFile(dump));
    EXPECT_EQ(got["scene"]["name"], want["scene"]);
    EXPECT_EQ(got["frame"], want["frame"]);
    for (const auto& [name, value] : want["counters"].items())
        EXPECT_DOUBLE_EQ(got["counters"][name].get<double>(), value.get<double>()) << name;
    json panels = json::array();
    for (const auto& o : got["objects"]) {
        const std::string path = o["path"];
        if (path.starts_with("/Canvas/") && path.ends_with("Panel") &&
            path.find('/', 8) == std::string::npos && o["active"].get<bool>())
            panels.push_back(path);
    }
    EXPECT_EQ(panels, want["panels"]);
}

INSTANTIATE_TEST_SUITE_P(Replays, RecordedRun, testing::ValuesIn(recordings()), testName);
