#include "support/FuzzTarget.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

// Every input a fuzz target has ever crashed on stays in tests/fuzz/<target>/regressions/ and runs here
// through the target's own entry point, one test per input, so a crash names the input that caused it.

namespace fs = std::filesystem;

namespace {

struct Regression {
    std::string target;
    fs::path file;
};

std::vector<Regression> regressions() {
    std::vector<Regression> found;
    for (const auto& target : fs::directory_iterator(TOWSMASH_FUZZ_CORPORA)) {
        const fs::path folder = target.path() / "regressions";
        if (!fs::is_directory(folder)) continue;
        for (const auto& input : fs::directory_iterator(folder))
            // A dot file only keeps an empty folder in git.
            if (input.is_regular_file() && input.path().filename().string()[0] != '.')
                found.push_back({target.path().filename().string(), input.path()});
    }
    std::sort(found.begin(), found.end(),
              [](const Regression& a, const Regression& b) { return a.file < b.file; });
    return found;
}

std::string testName(const testing::TestParamInfo<Regression>& info) {
    std::string name = info.param.target + "_" + info.param.file.filename().string();
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

class FuzzRegression : public testing::TestWithParam<Regression> {};

} // namespace

TEST_P(FuzzRegression, RunsCleanThroughItsTarget) {
    const Regression& r = GetParam();
    auto target = testsupport::fuzzTargets().find(r.target);
    ASSERT_NE(target, testsupport::fuzzTargets().end())
        << "no fuzz target " << r.target << " in this program";
    const std::string bytes = testsupport::readFile(r.file);
    target->second(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

INSTANTIATE_TEST_SUITE_P(Inputs, FuzzRegression, testing::ValuesIn(regressions()), testName);

// A target without committed regressions would replay nothing and pass unseen.
TEST(FuzzRegressions, EveryTargetHasItsFolderOfRegressions) {
    ASSERT_FALSE(testsupport::fuzzTargets().empty());
    for (const auto& [name, entry] : testsupport::fuzzTargets()) {
        const fs::path folder = fs::path(TOWSMASH_FUZZ_CORPORA) / name / "regressions";
        EXPECT_TRUE(fs::is_directory(folder)) << folder;
    }
}
