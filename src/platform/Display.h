#pragma once

#include "platform/EngineSystem.h"

#include <memory>
#include <string>

namespace engine {

class Engine;
class Input;

/// Where the game is shown: an SDL window with a renderer, or, headless, an off-screen software
/// surface of the same size (so screenshots work without a display).
class Display : public EngineSystem {
public:
    /// Opens a window titled "Tow Smash" (or an off-screen surface when `headless`) of `width` x
    /// `height` pixels. No display is a warning and gives an off-screen surface.
    static std::unique_ptr<Display> create(bool headless, int width, int height);
    ~Display() override;

    /// Polls window, mouse, touch, key and gamepad events into `input`; false once the player closed
    /// the window.
    bool pollEvents(Input& input);
    /// Draws the engine's world and canvas and presents the frame.
    void draw(Engine& engine);
    /// Writes the last drawn frame as a PNG; false (with a warning) when it cannot.
    bool saveScreenshot(const std::string& path);
    int width() const { return width_; }
    int height() const { return height_; }
    bool headless() const { return headless_; }

private:
    Display() = default;
    int width_ = 540;
    int height_ = 960;
    bool headless_ = true;
};

} // namespace engine
