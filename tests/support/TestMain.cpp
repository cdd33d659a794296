#include <cstdlib>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // Tests never need a display or a sound device, whatever the machine has.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("ALSOFT_DRIVERS", "null", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    // A run without --prefs (or with --prefs "") keeps its preferences in memory: tests never write the
    // preferences of whoever runs them, nor wait on that file's lock while something else has it open.
    setenv("TOWSMASH_PREFS", ":memory:", 1);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
