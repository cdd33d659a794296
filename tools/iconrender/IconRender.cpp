// Renders the game's SVG icon into PNGs of the sizes a desktop asks for, with the same SDL2_image SVG
// rasteriser the game draws its sprites with, so the build needs no other image tool.
//
//   towsmash_iconrender ICON.svg OUT_DIR SIZE...   writes OUT_DIR/SIZExSIZE.png for each SIZE

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s ICON.svg OUT_DIR SIZE...\n", argv[0]);
        return 2;
    }
    const std::string out = argv[2];
    for (int i = 3; i < argc; ++i) {
        const int size = std::atoi(argv[i]);
        if (size < 1 || size > 4096) {
            std::fprintf(stderr, "%s: bad size '%s'\n", argv[0], argv[i]);
            return 2;
        }
        SDL_RWops* in = SDL_RWFromFile(argv[1], "rb");
        if (!in) {
            std::fprintf(stderr, "%s: cannot read %s: %s\n", argv[0], argv[1], SDL_GetError());
            return 1;
        }
        SDL_Surface* image = IMG_LoadSizedSVG_RW(in, size, size);
        SDL_RWclose(in);
        if (!image) {
            std::fprintf(stderr, "%s: %s is not an SVG SDL_image can draw: %s\n", argv[0], argv[1],
                         IMG_GetError());
            return 1;
        }
        const std::string file = out + "/" + std::to_string(size) + "x" + std::to_string(size) + ".png";
        const bool saved = IMG_SavePNG(image, file.c_str()) == 0;
        SDL_FreeSurface(image);
        if (!saved) {
            std::fprintf(stderr, "%s: cannot write %s: %s\n", argv[0], file.c_str(), IMG_GetError());
            return 1;
        }
    }
    return 0;
}
