#include "fairstart/FairStart.h"
#include "support/TestSupport.h"

#include <cmath>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

// A new player in the endless arena, doing nothing at first: the run is not lost before they can act,
// and no chaser starts on top of the vehicle, at the start or after a continue. (tools/fairstart
// measures the same over as many seeds as asked.)
TEST(FairStart, WithNoInputTheFirstCrashComesLateAndNoChaserStartsClose) {
    int early = 0;
    for (std::uint32_t seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE(seed);
        fairstart::Run r =
            fairstart::play({testsupport::gameAssets(), testsupport::generatedAssets()}, seed, "");
        early += r.firstCrash < 3.0f;
        EXPECT_GE(r.chaserAtStart, 4.0f);
        for (float d : r.chaserAfterContinue)
            EXPECT_GE(d, 4.0f);
    }
    EXPECT_EQ(early, 0) << "runs of 20 that crash within 3 s";
}

// Seed 8 drew its first chaser on the ring just ahead and to the left of the start, in the vehicle's
// way: with no input the crash panel was up at 1.7 s. No chaser starts in the stretch the vehicle
// drives in its first seconds, so it is still in play at 3.5 s.
TEST(FairStart, SeedEightWithNoInputIsStillInPlayAfterThreeAndAHalfSeconds) {
    testsupport::TempDir dir;
    auto first = dir.path() / "first.json";
    auto later = dir.path() / "later.json";
    auto script = dir.write("run.txt", "2 dump " + first.string() + "\n210 dump " + later.string() + "\n");
    ASSERT_EQ(testsupport::runGame({"--headless", "--scene", "Level Main", "--seed", "8", "--frames", "211",
                                    "--prefs", "", "--script", script.string()}),
              0);
    nlohmann::json start = nlohmann::json::parse(testsupport::readFile(first));
    nlohmann::json end = nlohmann::json::parse(testsupport::readFile(later));
    float vx = 0.0f, vy = 0.0f, cx = 0.0f, cy = 0.0f;
    for (const auto& o : start["objects"]) {
        if (o["tag"] == "Player") vx = o["position"][0], vy = o["position"][1];
        if (o["tag"] == "EnemyRed") cx = o["position"][0], cy = o["position"][1];
    }
    // The Tank drives straight up at 5 units a second: 15 units in three seconds.
    bool alongside = cy > vy - 6.0f && cy < vy + 15.0f + 6.0f;
    EXPECT_FALSE(alongside && std::abs(cx - vx) < 6.0f)
        << "the chaser at (" << cx << ", " << cy << ") starts in the way of the vehicle at (" << vx << ", "
        << vy << ")";
    bool crashed = true;
    for (const auto& o : end["objects"])
        if (o["path"] == "/Canvas/CrashPanel") crashed = o["activeInHierarchy"].get<bool>();
    EXPECT_FALSE(crashed) << "the crash panel is not up";
}
