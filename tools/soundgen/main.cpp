/*
 * Runs the clip generator from the command line.
 */
#include "SoundGen.h"

#include <iostream>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: towsmash_soundgen <output-directory>\n";
        // Distinct from 1, which means generation failed.
        return 2;
    }
    return soundgen::writeClips(argv[1]) ? 0 : 1;
}
