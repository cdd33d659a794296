/*
 * Opens a window or an off-screen surface through SDL, draws the scene and its interface there,
 * passes window events to the input and saves frames as PNG. Creation tries the window first
 * unless headless, then falls back to the off-screen surface; if that fails too there is no
 * painter, and drawing does nothing. In a frame, polling refreshes the size and input, and drawing
 * lays out the interface at that size before painting and presenting. The stored width and height
 * are output pixels, shared by the layout, the input and the painter.
 */
#include "engine/render/Display.h"

#include "engine/core/Log.h"
#include "engine/core/WholeFile.h"
#include "engine/input/EventMapper.h"
#include "engine/input/Input.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Engine.h"
#include "engine/ui/UiInput.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace engine {

namespace {

/// Encodes a surface as PNG into memory. SDL_image reports success even when its file writes come up
/// short (a full disk), so the file itself is written here, where every write is checked.
bool encodePng(SDL_Surface* surface, std::vector<unsigned char>& out) {
    // A write-only stream that appends to the caller's vector. Size and seek answer -1, SDL's sign
    // for failure, as only appending is supported.
    SDL_RWops* rw = SDL_AllocRW();
    if (!rw) return false;
    rw->type = SDL_RWOPS_UNKNOWN;
    rw->hidden.unknown.data1 = &out;
    rw->size = [](SDL_RWops*) -> Sint64 { return -1; };
    rw->seek = [](SDL_RWops*, Sint64, int) -> Sint64 { return -1; };
    rw->read = [](SDL_RWops*, void*, size_t, size_t) -> size_t { return 0; };
    rw->write = [](SDL_RWops* self, const void* data, size_t size, size_t count) -> size_t {
        auto* bytes = static_cast<std::vector<unsigned char>*>(self->hidden.unknown.data1);
        const auto* from = static_cast<const unsigned char*>(data);
        bytes->insert(bytes->end(), from, from + size * count);
        // SDL2 expects the number of objects written here, not the number of bytes.
        return count;
    };
    rw->close = [](SDL_RWops* self) -> int {
        SDL_FreeRW(self);
        return 0;
    };
    // The last argument has SDL_image close the stream, and the close callback above frees it, so
    // it must not be freed again here.
    return IMG_SavePNG_RW(surface, rw, 1) == 0;
}

} // namespace

struct Display::Impl {
    // Set once the video subsystem has started, so that it is shut down once: by create() when the
    // window fails, else by the destructor.
    bool videoStarted = false;
    SDL_Window* window = nullptr;
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::unique_ptr<Renderer> painter;
    // Not owned. saveScreenshot() draws this engine again, so it must still be alive then.
    Engine* lastDrawn = nullptr;
    bool fullscreen = false;
    /// Whether the window has shown a frame yet.
    bool presented = false;
    EventMapper events;

    // Users go before what they use: the painter before its renderer, the renderer before the
    // surface or window it draws on, and the gamepads before their subsystem stops.
    ~Impl() {
        painter.reset();
        events.closePads();
        if (renderer) SDL_DestroyRenderer(renderer);
        if (surface) SDL_FreeSurface(surface);
        if (window) SDL_DestroyWindow(window);
        if (videoStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER);
    }

    bool openOffscreen(int w, int h) {
        // Without alpha, as a window's screen: opaque images are copied into it as they are.
        surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGB888);
        if (!surface) {
            logWarning(std::string("cannot make an off-screen surface (") + SDL_GetError() +
                       "); nothing is drawn");
            return false;
        }
        // Draws straight into the surface without owning it, so the surface has to outlive the
        // renderer.
        renderer = SDL_CreateSoftwareRenderer(surface);
        if (!renderer) {
            logWarning(std::string("cannot draw off-screen (") + SDL_GetError() + "); nothing is drawn");
            return false;
        }
        return true;
    }

    // On false the caller goes on off-screen. The video subsystem may still be running then, which
    // videoStarted tells it. Missing gamepad support only warns.
    bool openWindow(int w, int h) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            logWarning(std::string("no display (") + SDL_GetError() + "); drawing off-screen instead");
            return false;
        }
        videoStarted = true;
        if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
            logWarning(std::string("gamepads are not available (") + SDL_GetError() + ")");
        window = SDL_CreateWindow("Tow Smash", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                  SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
        if (!window) {
            logWarning(std::string("cannot open a window (") + SDL_GetError() +
                       "); drawing off-screen instead");
            return false;
        }
        const char* driver = SDL_GetCurrentVideoDriver();
        // SDL's dummy driver shows nothing, so the accelerated renderer is not tried with it. The
        // software renderer serves it, and also any machine where the accelerated one fails.
        bool dummy = driver && std::strcmp(driver, "dummy") == 0;
        if (!dummy)
            renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
        if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
        if (!renderer) {
            logWarning(std::string("cannot draw in the window (") + SDL_GetError() +
                       "); drawing off-screen instead");
            SDL_DestroyWindow(window);
            // Must be null after the failure, because polling, drawing and the destructor all take
            // a non-null window as one in use.
            window = nullptr;
            return false;
        }
        return true;
    }

    // Prefers the renderer's size in pixels, then the surface's. With neither, w and h stay as
    // passed in, so callers hand over values that can serve as they are.
    void outputSize(int& w, int& h) const {
        if (renderer && SDL_GetRendererOutputSize(renderer, &w, &h) == 0 && w > 0 && h > 0) return;
        if (surface) {
            w = surface->w;
            h = surface->h;
        }
    }
};

Display::Display() : impl_(std::make_unique<Impl>()), ui_(std::make_unique<UiInput>()) {}

Display::~Display() = default;

std::unique_ptr<Display> Display::create(bool headless, int width, int height) {
    auto d = std::unique_ptr<Display>(new Display());
    d->width_ = width;
    d->height_ = height;
    // Headless until a window opens, so a requested headless run and a failed window both reach
    // the off-screen branch below.
    d->headless_ = true;
    if (!headless) {
        if (d->impl_->openWindow(width, height))
            d->headless_ = false;
        else if (d->impl_->videoStarted) {
            SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER);
            // Keeps the destructor from shutting the subsystems down a second time.
            d->impl_->videoStarted = false;
        }
    }
    if (d->headless_) d->impl_->openOffscreen(width, height);
    if (d->impl_->renderer) {
        d->impl_->outputSize(d->width_, d->height_);
        d->impl_->painter = std::make_unique<Renderer>(d->impl_->renderer);
        // A renderer comes with either the off-screen surface or the window, so the format is read
        // from whichever exists.
        d->impl_->painter->setScreenFormat(d->impl_->surface ? d->impl_->surface->format->format
                                                             : SDL_GetWindowPixelFormat(d->impl_->window));
    }
    return d;
}

std::string Display::rendererName() const {
    SDL_RendererInfo info;
    if (!impl_->renderer || SDL_GetRendererInfo(impl_->renderer, &info) != 0) return "";
    return info.name;
}

int Display::drawCalls() const {
    return impl_->painter ? impl_->painter->drawCalls() : 0;
}

const std::vector<DrawnText>& Display::drawnTexts() const {
    // Gives the returned reference something that outlives the call when there is no painter.
    static const std::vector<DrawnText> none;
    return impl_->painter ? impl_->painter->drawnTexts() : none;
}

const std::vector<DrawnImage>& Display::drawnImages() const {
    static const std::vector<DrawnImage> none;
    return impl_->painter ? impl_->painter->drawnImages() : none;
}

// Returns false once the window is asked to close, though the rest of the queue is still handled.
// Off-screen no events are read and the answer is always true.
bool Display::pollEvents(Input& input) {
    Impl& m = *impl_;
    bool open = true;
    if (m.window) {
        // Events come in window points; on a high-DPI screen the drawable has more pixels than that.
        Vec2 pointToPixel;
        // A window 800 points wide with 1600 pixels gives a factor of 2. A width or height of 0
        // counts as 1 to avoid dividing by zero.
        auto measure = [&] {
            int ww = 1, wh = 1;
            SDL_GetWindowSize(m.window, &ww, &wh);
            m.outputSize(width_, height_);
            pointToPixel = {static_cast<float>(width_) / static_cast<float>(ww > 0 ? ww : 1),
                            static_cast<float>(height_) / static_cast<float>(wh > 0 ? wh : 1)};
        };
        measure();
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            switch (m.events.feed(e, input, pointToPixel, width_, height_)) {
            case EventMapper::WindowAction::Close:
                open = false;
                break;
            case EventMapper::WindowAction::Resized:
                // Measured again at once, so that later events in this same queue are scaled by
                // the new size.
                measure();
                break;
            case EventMapper::WindowAction::ToggleFullscreen:
                m.fullscreen = !m.fullscreen;
                SDL_SetWindowFullscreen(m.window, m.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
                break;
            case EventMapper::WindowAction::None:
                break;
            }
        }
    }
    input.setScreenSize(width_, height_);
    return open;
}

std::vector<std::string> Display::takeDroppedFiles() {
    return impl_->events.takeDroppedFiles();
}

void Display::draw(Engine& engine) {
    Impl& m = *impl_;
    if (!m.painter) return;
    m.lastDrawn = &engine;
    m.outputSize(width_, height_);
    ui_->layout().build(engine, width_, height_);
    // The window's first frame asks for the images it shows (as they are now: those of the scene's
    // load may have been transparent, about to fade in) and waits, a while at most, for the raster
    // worker's threads to make them: until it is presented the window shows nothing, and each frame
    // presented before them would show stand-ins and cost a present.
    if (m.window && !m.presented) {
        // An image drawn at two sizes is made one size after the other: a few rounds.
        const auto until = std::chrono::steady_clock::now() + kFirstFrameWait;
        // Each round waits only for what is left of the one deadline, so the rounds together share
        // a single allowance. Less than a millisecond left rounds down to 0 and ends the loop.
        for (int round = 0; round < 4; ++round) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                until - std::chrono::steady_clock::now());
            if (left.count() <= 0) break;
            m.painter->prefetch(engine, ui_->layout(), width_, height_);
            m.painter->finishUrgentRasters(left);
        }
    }
    m.painter->draw(engine, ui_->layout(), width_, height_);
    // Off-screen there is nothing to present: the frame stays in the surface.
    if (m.window) {
        SDL_RenderPresent(m.renderer);
        m.presented = true;
    }
}

bool Display::saveScreenshot(const std::string& path) {
    Impl& m = *impl_;
    if (!m.renderer) {
        logWarning("cannot write the screenshot " + path + ": nothing is drawn in this run");
        return false;
    }
    // A window's back buffer is gone once presented, and a frame drawn before its rasters were all
    // made may lack some: draw the frame again, every raster made, without presenting it.
    if (m.lastDrawn && m.painter) {
        m.painter->setWaitForRasters(true);
        ui_->layout().build(*m.lastDrawn, width_, height_);
        m.painter->draw(*m.lastDrawn, ui_->layout(), width_, height_);
        // Switched back off so that the frames after the screenshot do not wait for their rasters.
        m.painter->setWaitForRasters(false);
    }
    int w = width_, h = height_;
    m.outputSize(w, h);
    SDL_Surface* shot = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    bool ok = shot && SDL_RenderReadPixels(m.renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, shot->pixels,
                                           shot->pitch) == 0;
    if (ok) {
        // The frame is opaque whatever the drawing left in the alpha channel.
        SDL_SetSurfaceBlendMode(shot, SDL_BLENDMODE_NONE);
        auto* px = static_cast<Uint32*>(shot->pixels);
        // The pitch is the row length in bytes and may include padding, so pitch / 4 steps by
        // whole rows of pixels. The mask sets the top byte, which is alpha in ARGB8888.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                px[y * (shot->pitch / 4) + x] |= 0xff000000u;
        std::vector<unsigned char> png;
        if (!encodePng(shot, png)) {
            ok = false;
        } else if (std::string why = WholeFile::write(
                       path, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
                   !why.empty()) {
            // Hands the reason to SDL's error text so that the one warning below covers file
            // failures too. The "%s" keeps a percent sign in the message from being read as a
            // format.
            SDL_SetError("%s", why.c_str());
            ok = false;
        }
    }
    if (!ok) logWarning("cannot write the screenshot " + path + " (" + SDL_GetError() + ")");
    if (shot) SDL_FreeSurface(shot);
    return ok;
}

void Display::afterInput(Engine& engine) {
    ui_->afterInput(engine);
}
void Display::afterFrame(Engine& engine) {
    ui_->afterFrame(engine);
    // Captured after the interface has done its own work for the frame. Rumble below does not
    // depend on the painter, so it also runs when nothing can be drawn.
    if (impl_->painter) impl_->painter->motion().capture(engine);
    impl_->events.rumble(engine.haptics());
}
void Display::sceneLoaded(Engine& engine) {
    ui_->sceneLoaded(engine);
    // Drops what was captured from the scene before, so that none of it carries over into the new
    // one.
    if (impl_->painter) impl_->painter->motion().clear();
    // The new scene's images are rasterised while its first frames run.
    if (impl_->painter) {
        // The layout has to be built first, since the prefetch works from it. Nothing is painted
        // or presented here.
        ui_->layout().build(engine, width_, height_);
        impl_->painter->prefetch(engine, ui_->layout(), width_, height_);
    }
}

// Null when nothing can be drawn. The object belongs to the painter and goes away with this
// display.
Interpolation* Display::motion() {
    return impl_->painter ? &impl_->painter->motion() : nullptr;
}

void Display::finishRasters() {
    if (impl_->painter) impl_->painter->finishRasters();
}

std::size_t Display::textureBytes() const {
    return impl_->painter ? impl_->painter->textureBytes() : 0;
}

} // namespace engine
