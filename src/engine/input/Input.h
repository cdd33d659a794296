#pragma once

#include "engine/core/Vec2.h"

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

/// What the player's hands do this frame: one primary pointer (the left mouse button or the first
/// touch), the keys, and the joystick values that keyboard and gamepad feed.
class Input {
public:
    /// The primary pointer went down this frame.
    bool pointerDown() const { return down_; }
    /// The primary pointer went up this frame.
    bool pointerUp() const { return up_; }
    /// The primary pointer is held.
    bool pointerHeld() const { return held_; }
    /// The pointer position in screen pixels, origin top-left, y down.
    Vec2 pointerPosition() const { return position_; }
    /// The screen (window or headless view) size in pixels.
    int screenWidth() const { return width_; }
    int screenHeight() const { return height_; }
    /// How far in from each edge of the screen the part begins that nothing covers (a phone's notch,
    /// its rounded corners, the home bar), in pixels; all 0 on a plain screen.
    struct Insets {
        float top = 0, right = 0, bottom = 0, left = 0;
        bool any() const { return top > 0 || right > 0 || bottom > 0 || left > 0; }
    };
    const Insets& safeArea() const { return safeArea_; }
    /// Set by the front end that knows them (the browser page); negative values count as 0.
    void setSafeArea(Insets insets);

    /// A key by SDL name ("Escape", "Left", "A"): went down this frame / is held. Gamepad buttons
    /// count as keys named "Gamepad A", "Gamepad B", "Gamepad Up", "Gamepad Down", "Gamepad Left",
    /// "Gamepad Right" and "Gamepad Start".
    bool keyDown(const std::string& name) const;
    bool keyHeld(const std::string& name) const;
    /// Takes this frame's press of a key for whoever handled it: keyDown reads false for it until the
    /// key is pressed again (an open panel keeps Escape from the game beneath it).
    void consumeKeyDown(const std::string& name);

    /// Mouse-wheel notches turned this frame: x to the right, y away from the player.
    Vec2 wheel() const { return wheel_; }

    /// Direction from keys (arrows, WASD) and a gamepad's left stick, length at most 1.
    /// A scripted stick value (tests) wins over keys; keys win over the gamepad.
    Vec2 keyboardStick() const {
        if (stickOverride_) return *stickOverride_;
        return stick_.x != 0.0f || stick_.y != 0.0f ? stick_ : gamepad_;
    }
    void setStickOverride(std::optional<Vec2> v) { stickOverride_ = v; }

    /// Whether the player's hands did anything this frame: a press, release or move of the pointer, a
    /// touch, a key, the wheel, a gamepad button or stick. The window and the script report it; what the
    /// program presses by itself (the autoplay) does not count.
    bool handsActive() const { return handsActive_; }
    void noteHands() { handsActive_ = true; }
    /// Takes this frame's presses, releases, key presses and wheel notches for whoever handled them:
    /// nothing later in the frame sees them (what is held stays held).
    void swallowFrame();

    // Fed by the window or the script, before the frame.
    void beginFrame();
    void pressPointer(Vec2 pos);
    void movePointer(Vec2 pos);
    void releasePointer();
    void setScreenSize(int w, int h) {
        width_ = w;
        height_ = h;
    }
    void setKey(const std::string& name, bool down);
    /// Adds wheel notches for this frame.
    void addWheel(Vec2 notches) { wheel_ += notches; }
    void setGamepadStick(Vec2 v) { gamepad_ = v; }

    // Touch and gamepad sources, fed by the window's event pump.
    /// A finger touched at `pos` (pixels). The first finger on the glass becomes the primary pointer
    /// until it lifts; the others are listed in fingers() and do not move it. A touch while the mouse
    /// button is held is ignored.
    void touchDown(long finger, Vec2 pos);
    void touchMove(long finger, Vec2 pos);
    void touchUp(long finger);
    /// Whether a finger currently drives the primary pointer (mouse events are then ignored).
    bool touchActive() const { return primaryFinger_.has_value(); }

    /// A finger on the glass.
    struct Finger {
        long id = 0;
        /// Screen pixels, origin top-left, y down.
        Vec2 position;
        /// Went down / was lifted this frame (a lifted finger is listed for that frame only).
        bool pressed = false;
        bool released = false;
        /// A control of the user interface (a button, the joystick) took it: it steers nothing.
        bool onControl = false;
    };
    /// The fingers on the glass this frame, in the order they went down, the primary pointer's among them.
    const std::vector<Finger>& fingers() const { return fingers_; }
    /// Whether `finger` is the one driving the primary pointer.
    bool isPrimary(long finger) const { return primaryFinger_ == finger; }
    /// The user interface took this finger (or, for claimPointer, the primary pointer's present press).
    void claimFinger(long finger);
    void claimPointer();
    /// Where a player holding the screen steers from: the latest finger down that is still on the glass
    /// and on no control, so a second thumb takes over from the first and hands back when it lifts;
    /// without fingers, the mouse while its button is held on no control. None while nothing is held.
    std::optional<Vec2> steeringPosition() const;
    /// A gamepad's left stick from raw axes in [-1, 1] (x right, y down as gamepads report it):
    /// lengths below `deadZone` read as (0, 0), the rest is rescaled so the stick still reaches 1.
    void setGamepadAxes(float x, float y, float deadZone = 0.2f);

private:
    void updateStick();
    bool down_ = false, up_ = false, held_ = false;
    bool handsActive_ = false;
    Vec2 position_;
    Vec2 wheel_;
    int width_ = 540, height_ = 960;
    Insets safeArea_;
    struct KeyState {
        bool held = false;
        bool pressedThisFrame = false;
    };
    std::unordered_map<std::string, KeyState> keys_;
    Vec2 gamepad_;
    Vec2 stick_;
    std::optional<Vec2> stickOverride_;
    std::optional<long> primaryFinger_;
    std::vector<Finger> fingers_;
    bool pointerOnControl_ = false;
};

} // namespace engine
