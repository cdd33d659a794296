#pragma once

#include "engine/render/DrawnImage.h"
#include "engine/render/DrawnText.h"
#include "engine/scene/EngineSystem.h"

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class Interpolation;

class Engine;
class Input;
class UiInput;

/// Where the game is shown: an SDL window with a renderer, or, headless, an off-screen software
/// surface of the same size (so screenshots work without a display). It also routes the pointer to
/// the user interface at the start of every frame (see UiInput).
class Display : public EngineSystem {
public:
    /// Opens a resizable, high-DPI aware window titled "Tow Smash" (or an off-screen surface when
    /// `headless`) of `width` x `height` pixels. No display is a warning and gives an off-screen surface.
    static std::unique_ptr<Display> create(bool headless, int width, int height);
    ~Display() override;

    /// Polls window, mouse, touch, key and gamepad events into `input` and gives it the drawable size in
    /// pixels; false once the player closed the window. F11 toggles full screen. The haptic pulses the
    /// game asks for (Engine::haptics) rumble every gamepad that can, after each frame.
    bool pollEvents(Input& input);
    /// The files dropped on the window since the last call (full paths, in the order dropped).
    std::vector<std::string> takeDroppedFiles();
    /// Draws the engine's world and canvas and presents the frame. A window's first frame first waits,
    /// kFirstFrameWait at most, for the images it shows to be rasterised.
    void draw(Engine& engine);
    static constexpr std::chrono::milliseconds kFirstFrameWait{200};
    /// Writes the last drawn frame as a PNG; false (with a warning) when it cannot, and then no partial
    /// file is left behind.
    bool saveScreenshot(const std::string& path);
    /// The drawable size in pixels.
    int width() const { return width_; }
    int height() const { return height_; }
    /// True when there is no window (asked for, or no display could be opened).
    bool headless() const { return headless_; }
    /// The name of the SDL renderer in use ("software", "opengl", ...), or "" without one.
    std::string rendererName() const;
    /// Draw calls of the last drawn frame.
    int drawCalls() const;
    /// Where every text label went in the last drawn frame (empty when nothing is drawn).
    const std::vector<DrawnText>& drawnTexts() const;
    /// Every image of the user interface drawn in the last frame, and how much of each (see DrawnImage).
    const std::vector<DrawnImage>& drawnImages() const;
    /// Waits for every raster asked for so far (they are made on a worker thread while frames go on)
    /// and uploads them: for benchmarks and tests that must draw complete frames.
    void finishRasters();
    /// Bytes held in sprite textures.
    std::size_t textureBytes() const;

    /// The user-interface routing this display runs.
    UiInput& ui() { return *ui_; }
    /// Where the world is drawn between physics steps (null without a renderer). The display's own
    /// frames capture it; it reads the engine's pose journal, which has this one reader.
    Interpolation* motion();

    void afterInput(Engine& engine) override;
    void afterFrame(Engine& engine) override;
    void sceneLoaded(Engine& engine) override;

private:
    Display();
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::unique_ptr<UiInput> ui_;
    int width_ = 540;
    int height_ = 960;
    bool headless_ = true;
};

} // namespace engine
