#include "engine/render/Display.h"

#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Engine.h"
#include "engine/ui/UiInput.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace engine {

namespace {
/// The key a gamepad button counts as, or null for buttons the game does not use.
const char* padKeyName(Uint8 button) {
    switch (button) {
    case SDL_CONTROLLER_BUTTON_A:
        return "Gamepad A";
    case SDL_CONTROLLER_BUTTON_B:
        return "Gamepad B";
    case SDL_CONTROLLER_BUTTON_START:
        return "Gamepad Start";
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
        return "Gamepad Up";
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
        return "Gamepad Down";
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
        return "Gamepad Left";
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
        return "Gamepad Right";
    default:
        return nullptr;
    }
}
/// Whether an event comes from the player's hands (not from the window or a device being plugged in).
/// A stick counts once pushed past a quarter of its travel: a resting one drifts a little.
bool byHand(const SDL_Event& e) {
    switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEMOTION:
    case SDL_MOUSEWHEEL:
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP:
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
        return true;
    case SDL_CONTROLLERAXISMOTION:
        return e.caxis.value > 8192 || e.caxis.value < -8192;
    default:
        return false;
    }
}

/// Encodes a surface as PNG into memory. SDL_image reports success even when its file writes come up
/// short (a full disk), so the file itself is written here, where every write is checked.
bool encodePng(SDL_Surface* surface, std::vector<unsigned char>& out) {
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
        return count;
    };
    rw->close = [](SDL_RWops* self) -> int {
        SDL_FreeRW(self);
        return 0;
    };
    return IMG_SavePNG_RW(surface, rw, 1) == 0;
}

/// Writes the whole of `bytes` to `path`; on any failure the partial file is removed and the reason
/// returned, else "".
std::string writeWhole(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return std::strerror(errno);
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    int error = ok ? 0 : errno;
    if (std::fclose(f) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok) return "";
    // A cut-off PNG would pass for a picture.
    std::remove(path.c_str());
    return error ? std::strerror(error) : "write failed";
}

} // namespace

struct Display::Impl {
    bool videoStarted = false;
    SDL_Window* window = nullptr;
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::unique_ptr<Renderer> painter;
    Engine* lastDrawn = nullptr;
    bool fullscreen = false;
    std::map<SDL_JoystickID, SDL_GameController*> pads;
    /// Haptics::pulses() when the pads were last buzzed.
    std::uint64_t pulsesGiven = 0;
    Vec2 dpad;
    float axisX = 0.0f, axisY = 0.0f;

    ~Impl() {
        painter.reset();
        for (auto& [id, pad] : pads)
            SDL_GameControllerClose(pad);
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
        renderer = SDL_CreateSoftwareRenderer(surface);
        if (!renderer) {
            logWarning(std::string("cannot draw off-screen (") + SDL_GetError() + "); nothing is drawn");
            return false;
        }
        return true;
    }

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
        bool dummy = driver && std::strcmp(driver, "dummy") == 0;
        if (!dummy)
            renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
        if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
        if (!renderer) {
            logWarning(std::string("cannot draw in the window (") + SDL_GetError() +
                       "); drawing off-screen instead");
            SDL_DestroyWindow(window);
            window = nullptr;
            return false;
        }
        return true;
    }

    void outputSize(int& w, int& h) const {
        if (renderer && SDL_GetRendererOutputSize(renderer, &w, &h) == 0 && w > 0 && h > 0) return;
        if (surface) {
            w = surface->w;
            h = surface->h;
        }
    }

    /// Gives the pulses the game asked for since the last frame to every gamepad that can rumble (one
    /// that cannot says so through SDL, which is not worth a warning).
    void rumble(const Haptics& haptics) {
        if (haptics.pulses() == pulsesGiven) return;
        pulsesGiven = haptics.pulses();
        const auto level = static_cast<Uint16>(std::lround(haptics.strength() * 65535.0f));
        const auto ms = static_cast<Uint32>(std::lround(haptics.seconds() * 1000.0f));
        for (auto& [id, pad] : pads)
            SDL_GameControllerRumble(pad, level, level, ms);
    }

    void updatePad(Input& input) {
        if (dpad.x != 0.0f || dpad.y != 0.0f)
            input.setGamepadStick(dpad.length() > 1.0f ? dpad.normalized() : dpad);
        else
            input.setGamepadAxes(axisX, axisY);
    }
};

Display::Display() : impl_(std::make_unique<Impl>()), ui_(std::make_unique<UiInput>()) {}

Display::~Display() = default;

std::unique_ptr<Display> Display::create(bool headless, int width, int height) {
    auto d = std::unique_ptr<Display>(new Display());
    d->width_ = width;
    d->height_ = height;
    d->headless_ = true;
    if (!headless) {
        if (d->impl_->openWindow(width, height))
            d->headless_ = false;
        else if (d->impl_->videoStarted) {
            SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER);
            d->impl_->videoStarted = false;
        }
    }
    if (d->headless_) d->impl_->openOffscreen(width, height);
    if (d->impl_->renderer) {
        d->impl_->outputSize(d->width_, d->height_);
        d->impl_->painter = std::make_unique<Renderer>(d->impl_->renderer);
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
    static const std::vector<DrawnText> none;
    return impl_->painter ? impl_->painter->drawnTexts() : none;
}

bool Display::pollEvents(Input& input) {
    Impl& m = *impl_;
    bool open = true;
    if (m.window) {
        int ww = 1, wh = 1;
        SDL_GetWindowSize(m.window, &ww, &wh);
        m.outputSize(width_, height_);
        // Events come in window points; on a high-DPI screen the drawable has more pixels than that.
        float sx = static_cast<float>(width_) / static_cast<float>(ww > 0 ? ww : 1);
        float sy = static_cast<float>(height_) / static_cast<float>(wh > 0 ? wh : 1);
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            if (byHand(e)) input.noteHands();
            switch (e.type) {
            case SDL_QUIT:
                open = false;
                break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_CLOSE) open = false;
                if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                    SDL_GetWindowSize(m.window, &ww, &wh);
                    m.outputSize(width_, height_);
                    sx = static_cast<float>(width_) / static_cast<float>(ww > 0 ? ww : 1);
                    sy = static_cast<float>(height_) / static_cast<float>(wh > 0 ? wh : 1);
                }
                break;
            // A touch also arrives as a made-up mouse event; the touch itself is what counts.
            case SDL_MOUSEBUTTONDOWN:
                if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT &&
                    !input.touchActive())
                    input.pressPointer({e.button.x * sx, e.button.y * sy});
                break;
            case SDL_MOUSEBUTTONUP:
                if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT &&
                    !input.touchActive()) {
                    input.movePointer({e.button.x * sx, e.button.y * sy});
                    input.releasePointer();
                }
                break;
            case SDL_MOUSEMOTION:
                if (e.motion.which != SDL_TOUCH_MOUSEID && !input.touchActive())
                    input.movePointer({e.motion.x * sx, e.motion.y * sy});
                break;
            case SDL_MOUSEWHEEL: {
                float flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
                input.addWheel({static_cast<float>(e.wheel.x) * flip, static_cast<float>(e.wheel.y) * flip});
                break;
            }
            case SDL_FINGERDOWN:
                input.touchDown(
                    static_cast<long>(e.tfinger.fingerId),
                    {e.tfinger.x * static_cast<float>(width_), e.tfinger.y * static_cast<float>(height_)});
                break;
            case SDL_FINGERMOTION:
                input.touchMove(
                    static_cast<long>(e.tfinger.fingerId),
                    {e.tfinger.x * static_cast<float>(width_), e.tfinger.y * static_cast<float>(height_)});
                break;
            case SDL_FINGERUP:
                input.touchUp(static_cast<long>(e.tfinger.fingerId));
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                if (e.key.repeat) break;
                bool down = e.type == SDL_KEYDOWN;
                if (down && e.key.keysym.sym == SDLK_F11) {
                    m.fullscreen = !m.fullscreen;
                    SDL_SetWindowFullscreen(m.window, m.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
                    break;
                }
                const char* name = SDL_GetKeyName(e.key.keysym.sym);
                if (name && *name) input.setKey(name, down);
                break;
            }
            case SDL_CONTROLLERDEVICEADDED:
                if (SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which))
                    m.pads[SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad))] = pad;
                break;
            case SDL_CONTROLLERDEVICEREMOVED:
                if (auto it = m.pads.find(e.cdevice.which); it != m.pads.end()) {
                    SDL_GameControllerClose(it->second);
                    m.pads.erase(it);
                    m.axisX = m.axisY = 0.0f;
                    m.dpad = {};
                    m.updatePad(input);
                }
                break;
            case SDL_CONTROLLERAXISMOTION:
                if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) m.axisX = e.caxis.value / 32767.0f;
                if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) m.axisY = e.caxis.value / 32767.0f;
                m.updatePad(input);
                break;
            case SDL_CONTROLLERBUTTONDOWN:
            case SDL_CONTROLLERBUTTONUP: {
                float v = e.type == SDL_CONTROLLERBUTTONDOWN ? 1.0f : 0.0f;
                // The menus hear the buttons as keys; the d-pad also steers like the stick.
                if (const char* key = padKeyName(e.cbutton.button)) input.setKey(key, v > 0.0f);
                switch (e.cbutton.button) {
                case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
                    m.dpad.x = -v;
                    break;
                case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
                    m.dpad.x = v;
                    break;
                case SDL_CONTROLLER_BUTTON_DPAD_UP:
                    m.dpad.y = v;
                    break;
                case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
                    m.dpad.y = -v;
                    break;
                default:
                    break;
                }
                m.updatePad(input);
                break;
            }
            default:
                break;
            }
        }
    }
    input.setScreenSize(width_, height_);
    return open;
}

void Display::draw(Engine& engine) {
    Impl& m = *impl_;
    if (!m.painter) return;
    m.lastDrawn = &engine;
    m.outputSize(width_, height_);
    ui_->layout().build(engine, width_, height_);
    m.painter->draw(engine, ui_->layout(), width_, height_);
    if (m.window) SDL_RenderPresent(m.renderer);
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
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                px[y * (shot->pitch / 4) + x] |= 0xff000000u;
        std::vector<unsigned char> png;
        if (!encodePng(shot, png)) {
            ok = false;
        } else if (std::string why = writeWhole(path, png); !why.empty()) {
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
    if (impl_->painter) impl_->painter->motion().capture(engine);
    impl_->rumble(engine.haptics());
}
void Display::sceneLoaded(Engine& engine) {
    ui_->sceneLoaded(engine);
    if (impl_->painter) impl_->painter->motion().clear();
    // The new scene's images are rasterised while its first frames run.
    if (impl_->painter) {
        ui_->layout().build(engine, width_, height_);
        impl_->painter->prefetch(engine, ui_->layout(), width_, height_);
    }
}

void Display::finishRasters() {
    if (impl_->painter) impl_->painter->finishRasters();
}

std::size_t Display::textureBytes() const {
    return impl_->painter ? impl_->painter->textureBytes() : 0;
}

} // namespace engine
