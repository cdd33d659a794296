#include "fairstart/FairStart.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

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
    EXPECT_LE(early, 1) << "runs of 20 that crash within 3 s";
}
