// The same frame in a real window on SDL's OpenGL renderer (Mesa under a private Xvfb) and headless on
// the software renderer: the two pictures must agree pixel by pixel within a tolerance. A GPU renderer
// refuses some draws the software one takes (a texture coordinate a hair past 1 lost the whole arena in
// portrait windows), and only a real window shows it.

#include "app/Autoplay.h"
#include "engine/audio/AudioSystem.h"
#include "engine/render/Display.h"
#include "engine/scene/Engine.h"
#include "support/TestSupport.h"
#include "support/VirtualDisplay.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

/// The endless arena under autoplay, as the program runs it, `frames` frames in and drawn on `display`
/// every frame (as a window draws), then written as a PNG.
bool drawArena(std::unique_ptr<engine::Display> made, int width, int height, int frames,
               const std::string& png, std::string* renderer = nullptr) {
    auto e = testsupport::makeEngine({testsupport::gameAssets(), testsupport::generatedAssets()}, 7);
    e->addSystem(std::make_unique<app::Autoplay>(7));
    auto* display = e->addSystem(std::move(made));
    if (renderer) *renderer = display->rendererName();
    e->input().setScreenSize(width, height);
    e->addSystem(engine::AudioSystem::create(engine::AudioSystem::Mode::Silent));
    e->loadSceneNow("Level Main");
    for (int i = 0; i < frames; ++i) {
        e->input().beginFrame();
        e->frame(1.0f / 60.0f);
        display->draw(*e);
    }
    return display->saveScreenshot(png);
}

/// A PNG as ARGB pixels.
struct Picture {
    int w = 0, h = 0;
    std::vector<Uint32> px;
    explicit Picture(const std::string& path) {
        SDL_Surface* raw = IMG_Load(path.c_str());
        if (!raw) return;
        SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(raw);
        if (!s) return;
        w = s->w;
        h = s->h;
        for (int y = 0; y < h; ++y) {
            const auto* row =
                reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
            px.insert(px.end(), row, row + w);
        }
        SDL_FreeSurface(s);
    }
    int channel(int x, int y, int c) const { return static_cast<int>(px[y * w + x] >> (8 * c) & 0xff); }
};

struct Size {
    int w, h;
};

} // namespace

TEST(WindowRenderer, OpenGlWindowShowsWhatTheSoftwareRendererShows) {
    testsupport::VirtualDisplay x(1100, 1940);
    if (!x.ok()) {
        if (std::getenv("CI")) FAIL() << x.why();
        GTEST_SKIP() << x.why();
    }
    // Portrait (where the arena reaches far past the top of the screen and is cut down), landscape,
    // and a phone's full size.
    for (Size size : {Size{540, 960}, Size{960, 540}, Size{1080, 1920}}) {
        SCOPED_TRACE(std::to_string(size.w) + "x" + std::to_string(size.h));
        testsupport::TempDir dir;
        const std::string window = (dir.path() / "window.png").string();
        const std::string headless = (dir.path() / "headless.png").string();
        constexpr int kFrames = 40;
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // A process of its own: the GL driver's threads and memory never meet the test's.
            setenv("DISPLAY", x.name().c_str(), 1);
            unsetenv("SDL_VIDEODRIVER");
            setenv("SDL_RENDER_DRIVER", "opengl", 1);
            std::string renderer;
            bool saved = drawArena(engine::Display::create(false, size.w, size.h), size.w, size.h, kFrames,
                                   window, &renderer);
            ::_exit(renderer != "opengl" ? 3 : saved ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << "the windowed run died";
        ASSERT_NE(WEXITSTATUS(status), 3) << "the window did not get SDL's OpenGL renderer";
        ASSERT_EQ(WEXITSTATUS(status), 0) << "no screenshot from the window";
        ASSERT_TRUE(
            drawArena(engine::Display::create(true, size.w, size.h), size.w, size.h, kFrames, headless));

        // TOWSMASH_KEEP_SHOTS=DIR keeps the pair (docs/window-opengl.png and docs/headless.png are one).
        if (const char* keep = std::getenv("TOWSMASH_KEEP_SHOTS")) {
            std::string stem =
                std::string(keep) + "/" + std::to_string(size.w) + "x" + std::to_string(size.h);
            std::filesystem::copy_file(window, stem + "-window-opengl.png",
                                       std::filesystem::copy_options::overwrite_existing);
            std::filesystem::copy_file(headless, stem + "-headless.png",
                                       std::filesystem::copy_options::overwrite_existing);
        }
        Picture gl(window), sw(headless);
        ASSERT_EQ(gl.w, size.w);
        ASSERT_EQ(gl.h, size.h);
        ASSERT_EQ(sw.w, gl.w);
        ASSERT_EQ(sw.h, gl.h);
        // Single pixels differ where the two renderers round an edge or a turned texel differently;
        // an area drawn on one and missing on the other shows in 32-pixel blocks.
        constexpr int kBlock = 32;
        int strayPixels = 0, worstBlock = 0, worstX = 0, worstY = 0;
        for (int by = 0; by + kBlock <= gl.h; by += kBlock)
            for (int bx = 0; bx + kBlock <= gl.w; bx += kBlock)
                for (int c = 0; c < 3; ++c) {
                    int sum = 0;
                    for (int y = by; y < by + kBlock; ++y)
                        for (int x0 = bx; x0 < bx + kBlock; ++x0) {
                            int d = gl.channel(x0, y, c) - sw.channel(x0, y, c);
                            sum += d;
                            strayPixels += c == 0 && std::abs(d) > 48;
                        }
                    int mean = std::abs(sum) / (kBlock * kBlock);
                    if (mean > worstBlock) {
                        worstBlock = mean;
                        worstX = bx;
                        worstY = by;
                    }
                }
        EXPECT_LE(worstBlock, 12) << "the block at (" << worstX << ", " << worstY << ") differs";
        EXPECT_LE(strayPixels, gl.w * gl.h / 100) << "pixels that differ clearly";
    }
}
