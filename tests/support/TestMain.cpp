#include "support/TestSupport.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace {

/// Starts every test from what a fresh process holds, whatever ran before it in this one.
class FreshProcessState final : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override { testsupport::resetProcessState(); }
};

} // namespace

int main(int argc, char** argv) {
    // Tests never need a display or a sound device, whatever the machine has.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("ALSOFT_DRIVERS", "null", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    // A run without --prefs (or with --prefs "") keeps its preferences in memory: tests never write the
    // preferences of whoever runs them, nor wait on that file's lock while something else has it open.
    setenv("TOWSMASH_PREFS", ":memory:", 1);
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new FreshProcessState);
    return RUN_ALL_TESTS();
}
