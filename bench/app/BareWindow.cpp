// The floor for the game in a window: a bare SDL2 program that opens the same window (title, size,
// flags) with the same renderer the game asks for and keeps presenting a frame. Bare, it draws a frame
// of the game's backdrop colour with one small texture on it. With --fair it also does what any game
// with music and a backdrop must: it opens OpenAL Soft's default device with a context, and draws one
// texture the size of the window every frame. It prints a line when its first frame is presented and
// its own peak and current resident memory when it ends. bench/window-memory.sh runs it beside the game;
// the start-up benchmark times it to its first presented frame.
//
//   towsmash_bare_window [--fair] WIDTHxHEIGHT SECONDS

#include "support/ProcStatus.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <SDL2/SDL.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

int main(int argc, char** argv) {
    bool fair = argc > 1 && std::strcmp(argv[1], "--fair") == 0;
    if (fair) {
        --argc;
        ++argv;
    }
    int w = 540, h = 960;
    double seconds = 5.0;
    if (argc > 1 && std::sscanf(argv[1], "%dx%d", &w, &h) != 2) {
        std::fprintf(stderr, "usage: %s [--fair] WIDTHxHEIGHT SECONDS\n", argv[0]);
        return 2;
    }
    if (argc > 2) seconds = std::atof(argv[2]);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "no display: %s\n", SDL_GetError());
        return 1;
    }
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    if (fair) {
        device = alcOpenDevice(nullptr);
        context = device ? alcCreateContext(device, nullptr) : nullptr;
        if (!context || !alcMakeContextCurrent(context)) {
            std::fprintf(stderr, "no sound device\n");
            return 1;
        }
    }
    // As the game opens its window and renderer (engine/render/Display.cpp).
    SDL_Window* window = SDL_CreateWindow("Tow Smash", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                          SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    SDL_Renderer* renderer =
        window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC)
               : nullptr;
    if (!renderer && window) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer) {
        std::fprintf(stderr, "no renderer: %s\n", SDL_GetError());
        return 1;
    }
    SDL_RendererInfo info;
    SDL_GetRendererInfo(renderer, &info);
    // Bare: a small texture; fair: one as large as the window, as a game's backdrop is.
    const int tw = fair ? w : 256, th = fair ? h : 256;
    SDL_Texture* texture =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, tw, th);
    {
        std::vector<Uint32> pixels(static_cast<std::size_t>(tw) * static_cast<std::size_t>(th));
        for (std::size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = (i / static_cast<std::size_t>(tw)) % 64 < 32 ? 0xff2fd424 : 0xff28c01e;
        SDL_UpdateTexture(texture, nullptr, pixels.data(), tw * 4);
    }
    Uint64 start = SDL_GetTicks64();
    long frames = 0;
    bool open = true;
    // At least one frame: with 0 seconds, one frame presented and out, the floor of a window's first frame.
    for (;;) {
        SDL_Event e;
        while (SDL_PollEvent(&e))
            if (e.type == SDL_QUIT) open = false;
        SDL_SetRenderDrawColor(renderer, 25, 199, 15, 255);
        SDL_RenderClear(renderer);
        SDL_Rect dst{w / 4, h / 4, 256, 256};
        SDL_RenderCopy(renderer, texture, nullptr, fair ? nullptr : &dst);
        SDL_RenderPresent(renderer);
        if (++frames == 1) {
            std::printf("complete frame 1\n");
            std::fflush(stdout);
        }
        if (!open || static_cast<double>(SDL_GetTicks64() - start) >= seconds * 1000.0) break;
        SDL_Delay(16);
    }
    std::printf("renderer=%s size=%dx%d frames=%ld peak_MB=%.1f resident_MB=%.1f\n", info.name, w, h, frames,
                ProcStatus::peakMb(), ProcStatus::residentMb());
    SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    if (context) {
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context);
    }
    if (device) alcCloseDevice(device);
    return 0;
}
