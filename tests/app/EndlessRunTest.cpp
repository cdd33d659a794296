#include "engine/prefs/Prefs.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using nlohmann::json;

namespace {

const json* objectAt(const json& dump, const std::string& path) {
    for (const auto& o : dump["objects"])
        if (o["path"] == path) return &o;
    return nullptr;
}

const json* objectTagged(const json& dump, const std::string& tag) {
    for (const auto& o : dump["objects"])
        if (o["tag"] == tag) return &o;
    return nullptr;
}

const json& fieldsOf(const json& object, const std::string& type) {
    for (const auto& c : object["components"])
        if (c["type"] == type) return c["fields"];
    throw std::runtime_error("no " + type);
}

} // namespace

// A whole endless run played only through input: the vehicle circles beside the arena's centre with
// the finger held on the right half, the swinging ball smashes the one-enemy waves that appear there
// one after another, and the chasers that each wave adds finally catch the vehicle.
TEST(EndlessRun, ScriptedCirclingClearsWavesUntilAChaserEndsTheRun) {
    testsupport::TempDir dir;
    std::string prefs = (dir.path() / "prefs.sqlite3").string();
    engine::Prefs::open(prefs)->setString("SelectedController", "arrows");
    auto early = dir.path() / "early.json";
    auto end = dir.path() / "end.json";
    // Hold the right half of the 540 px wide view from the first frame on; look in after 5 seconds.
    auto script = dir.write("run.txt", "1 down 500 480\n300 dump " + early.string() + "\n");

    ASSERT_EQ(testsupport::runGame({"--headless", "--assets", (testsupport::fixtures() / "e2e").string(),
                                    "--scene", "Sweep", "--seed", "5", "--frames", "1800", "--prefs", prefs,
                                    "--script", script.string(), "--dump", end.string()}),
              0);

    json mid = json::parse(testsupport::readFile(early));
    json last = json::parse(testsupport::readFile(end));
    // Still driving after five seconds, with waves already behind it.
    EXPECT_TRUE(objectTagged(mid, "Player")->at("components")[0]["enabled"].get<bool>());
    EXPECT_GE(mid["counters"]["EnemyWaveController.highScore"].get<int>(), 1);
    int score = last["counters"]["EnemyWaveController.highScore"];
    int wave = fieldsOf(*objectAt(last, "/Enemies"), "EnemyWaveController")["waveNumber"];
    EXPECT_GE(score, 3) << "the ball cleared at least three waves";
    EXPECT_EQ(wave, score + 1) << "one enemy a wave: every smash cleared a wave";

    // The run has ended: the vehicle is hidden, the crash panel shows the score, the best is stored.
    const json* player = objectTagged(last, "Player");
    ASSERT_NE(player, nullptr);
    EXPECT_FALSE(player->at("components")[0]["enabled"].get<bool>())
        << "the sprite renderer is off after a crash";
    const json* panel = objectAt(last, "/Canvas/CrashPanel");
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE((*panel)["active"].get<bool>());
    std::string text = fieldsOf(*objectAt(last, "/Canvas/CrashPanel/Score"), "Text")["text"];
    EXPECT_EQ(text, "New High Score\n" + std::to_string(score));

    auto store = engine::Prefs::open(prefs);
    EXPECT_EQ(store->getInt("highestScore", 0), score);
    EXPECT_EQ(store->getInt("coin", 0), 3 * score);
}
