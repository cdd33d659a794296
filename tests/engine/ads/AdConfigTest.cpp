/*
 * Pins how an ad configuration is located, loaded, overridden from the environment and masked for
 * display. The tests build small JSON files in temporary folders, or point at the shipped one,
 * then look at the loaded values and the problem text. Environment variables outlive a test within
 * one process, so the tests that locate or load a configuration begin with a ScopedEnv and
 * clearAdEnv, before they set variables of their own. A table of broken files runs through one
 * shared test body, which also hands the broken result to an AdService to see that it reports the
 * same problem.
 */
#include "engine/ads/AdConfig.h"
#include "engine/ads/AdService.h"
#include "engine/core/Log.h"
#include "support/AdTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

using engine::AdConfig;

// The path comes from locate and goes straight into load, so the rule for finding the file is
// tested on the real folder layout together with its content.
TEST(AdConfig, TheShippedFileHoldsUsablePlaceholdersInTestMode) {
    adtest::ScopedEnv env;
    adtest::clearAdEnv(env);
    AdConfig c = AdConfig::load(AdConfig::locate(testsupport::gameAssets()));
    EXPECT_TRUE(c.usable()) << c.problem;
    EXPECT_EQ(c.playStoreId, "1234567");
    EXPECT_EQ(c.appStoreId, "7654321");
    EXPECT_TRUE(c.testMode);
}

// The last folder of the asset path is swapped for config/ads.json. The paths here are plain
// examples, so the answer has to come from the path alone, without a file being there.
TEST(AdConfig, IsFoundBesideTheAssetFolderUnlessTheEnvironmentNamesAFile) {
    adtest::ScopedEnv env;
    adtest::clearAdEnv(env);
    EXPECT_EQ(AdConfig::locate("/opt/game/share/towsmash/assets"),
              "/opt/game/share/towsmash/config/ads.json");
    // The variable replaces the whole path; the asset folder passed in then has no part in the
    // result.
    env.set("TOWSMASH_AD_CONFIG", "/elsewhere/my-ads.json");
    EXPECT_EQ(AdConfig::locate("/opt/game/share/towsmash/assets"), "/elsewhere/my-ads.json");
}

// The mask keeps the length: seven characters give five stars and the last two. A text of two
// characters or fewer becomes stars throughout, since showing its last two would show all of it.
TEST(AdConfig, MaskShowsOnlyTheLastTwoCharacters) {
    EXPECT_EQ(AdConfig::mask("1234567"), "*****67");
    EXPECT_EQ(AdConfig::mask("abc"), "*bc");
    EXPECT_EQ(AdConfig::mask("12"), "**");
    EXPECT_EQ(AdConfig::mask(""), "");
}

// One row of the table below: what the file holds and which pieces of text the problem must
// contain.
struct BadFile {
    const char* what;
    std::optional<std::string> text; // no file at all when empty
    std::vector<std::string> said;   // parts the problem must name
};

// Holds no state of its own; it exists to carry the BadFile parameter into the test.
class AdConfigBadFile : public ::testing::TestWithParam<BadFile> {};

// Whatever is wrong, the result is one clear message, no identifiers in it in full, and no ads.
TEST_P(AdConfigBadFile, GivesNoAdsAndAMessageThatNamesTheFaultWithIdentifiersMasked) {
    const BadFile& c = GetParam();
    adtest::ScopedEnv env;
    adtest::clearAdEnv(env);
    testsupport::TempDir dir;
    auto file = dir.path() / "ads.json";
    // Without a text nothing is written, so load gets a path to a missing file inside a folder
    // that does exist.
    if (c.text) dir.write("ads.json", *c.text);

    AdConfig config = AdConfig::load(file);
    EXPECT_FALSE(config.usable()) << c.what;
    EXPECT_TRUE(config.playStoreId.empty() && config.appStoreId.empty()) << "nothing of a bad file is used";
    for (const auto& part : c.said)
        EXPECT_NE(config.problem.find(part), std::string::npos) << c.what << ": " << config.problem;
    // The folder's random name could hold any digits; only the rest of the message counts.
    std::string message = config.problem;
    for (auto at = message.find(file.string()); at != std::string::npos; at = message.find(file.string()))
        message.erase(at, file.string().size());
    // The identifiers used across the table, searched for in full. The malformed row puts one
    // exactly where parsing stops, so an error text that quoted its input would be caught here.
    for (const char* secret : {"1234567", "7654321", "123456", "12345678", "12a4567"})
        EXPECT_EQ(message.find(secret), std::string::npos) << c.what << ": " << config.problem;

    // Opened before the engine and the service are made, because the service logs its warning
    // while it is constructed. Exactly one warning is allowed, and it must repeat the problem
    // text.
    engine::LogCapture log;
    auto e = testsupport::makeEngine({testsupport::gameAssets()});
    engine::AdService ads(*e, config);
    ASSERT_EQ(log.warnings().size(), 1u);
    EXPECT_TRUE(log.contains("ads are off: " + config.problem));
}

// The masked parts follow from the length: 123456 leaves four stars and 56, 12345678 six stars and
// 78. 1e400 is valid JSON syntax but lies beyond the largest double, about 1.8e308. The deeply
// nested row must get through parsing and then fail on its missing identifier, so the nesting
// itself may neither crash the parser nor be the fault reported.
INSTANTIATE_TEST_SUITE_P(
    Files, AdConfigBadFile,
    ::testing::Values(
        BadFile{"missing", std::nullopt, {"ads.json cannot be read"}},
        BadFile{
            "malformed", "{\"format\": 1, \"playStoreID\": 1234567x}", {"not valid JSON", "line 1, column"}},
        BadFile{"a number beyond a double", "{\"format\": 1e400}", {"not valid JSON", "too large"}},
        BadFile{"an array", "[1, 2]", {"one JSON object"}},
        BadFile{"nested 100,000 deep",
                "{\"format\": 1, \"deep\": " + std::string(100000, '[') + std::string(100000, ']') + "}",
                {"appStoreID is missing"}},
        BadFile{"no format",
                "{\"playStoreID\": \"1234567\", \"appStoreID\": \"7654321\"}",
                {"\"format\" must be 1"}},
        BadFile{
            "no app store id", "{\"format\": 1, \"playStoreID\": \"1234567\"}", {"appStoreID is missing"}},
        BadFile{"six digits",
                adtest::adConfigJson("123456", "7654321"),
                {"playStoreID \"****56\" is not seven digits"}},
        BadFile{"eight digits",
                adtest::adConfigJson("1234567", "12345678"),
                {"appStoreID \"******78\" is not seven digits"}},
        BadFile{"a letter", adtest::adConfigJson("12a4567", "7654321"), {"\"*****67\" is not seven digits"}},
        BadFile{"a number, not a text",
                "{\"format\": 1, \"playStoreID\": 1234567, \"appStoreID\": \"7654321\"}",
                {"\"playStoreID\" must be a text of seven digits"}},
        BadFile{"test mode as text",
                "{\"format\": 1, \"playStoreID\": \"1234567\", \"appStoreID\": \"7654321\", "
                "\"testMode\": \"yes\"}",
                {"\"testMode\" must be true or false"}}));

TEST(AdConfig, TheEnvironmentOverridesEachValueOfTheFile) {
    adtest::ScopedEnv env;
    adtest::clearAdEnv(env);
    testsupport::TempDir dir;
    auto file = dir.write("ads.json", adtest::adConfigJson("1111111", "2222222", true));

    // One override alone: the other identifier and the test mode still come from the file.
    env.set("TOWSMASH_AD_APP_STORE_ID", "3333333");
    AdConfig c = AdConfig::load(file);
    EXPECT_TRUE(c.usable()) << c.problem;
    EXPECT_EQ(c.playStoreId, "1111111");
    EXPECT_EQ(c.appStoreId, "3333333");
    EXPECT_TRUE(c.testMode);

    // The earlier override stays set while two more join it. The same file is loaded again, so
    // load has to read the environment on each call.
    env.set("TOWSMASH_AD_PLAY_STORE_ID", "4444444");
    env.set("TOWSMASH_AD_TEST_MODE", "false");
    c = AdConfig::load(file);
    EXPECT_EQ(c.playStoreId, "4444444");
    EXPECT_FALSE(c.testMode);
}

TEST(AdConfig, TheEnvironmentAloneIsAWholeConfiguration) {
    adtest::ScopedEnv env;
    adtest::clearAdEnv(env);
    env.set("TOWSMASH_AD_PLAY_STORE_ID", "5555555");
    env.set("TOWSMASH_AD_APP_STORE_ID", "6666666");
    // The file does not exist, yet that is no problem here because both identifiers come from the
    // environment; the row "missing" above shows the same lack of a file without them.
    AdConfig c = AdConfig::load("/no/such/folder/ads.json");
    EXPECT_TRUE(c.usable()) << c.problem;
    EXPECT_EQ(c.playStoreId, "5555555");
    EXPECT_TRUE(c.testMode) << "test ads unless told otherwise";
}

TEST(AdConfig, ABadOverrideIsNamedAndMasked) {
    adtest::ScopedEnv env;
    adtest::clearAdEnv(env);
    testsupport::TempDir dir;
    auto file = dir.write("ads.json", adtest::adConfigJson());

    // Five digits, masked to three stars and 65. The message ends with the variable's name, which
    // tells the reader that the fault lies in the environment and not in the file.
    env.set("TOWSMASH_AD_PLAY_STORE_ID", "98765");
    AdConfig c = AdConfig::load(file);
    EXPECT_FALSE(c.usable());
    EXPECT_NE(c.problem.find("playStoreID \"***65\" is not seven digits (TOWSMASH_AD_PLAY_STORE_ID)"),
              std::string::npos)
        << c.problem;

    // Passing nullopt removes the variable, so the bad test mode is the one override left to fail.
    env.set("TOWSMASH_AD_PLAY_STORE_ID", std::nullopt);
    env.set("TOWSMASH_AD_TEST_MODE", "maybe");
    c = AdConfig::load(file);
    EXPECT_FALSE(c.usable());
    EXPECT_NE(c.problem.find("TOWSMASH_AD_TEST_MODE"), std::string::npos) << c.problem;
}

} // namespace
