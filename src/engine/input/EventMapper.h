#pragma once

#include "engine/core/Vec2.h"

#include <SDL2/SDL.h>
#include <cstdint>
#include <map>

namespace engine {

class Haptics;
class Input;

/// Turns SDL's events into the frame's Input: the left mouse button and the fingers into the pointer
/// and touches, keys by SDL's names, the wheel, and gamepads (opened as they are plugged in) into keys
/// named "Gamepad ..." and the stick. What concerns the window (closing it, a new size, full screen)
/// is handed back to the window that polls the events.
class EventMapper {
public:
    /// What an event asks of the window.
    enum class WindowAction {
        None,
        /// The player closed the window.
        Close,
        /// The window has a new size: the scale from window points to pixels changed.
        Resized,
        /// F11: full screen on or off.
        ToggleFullscreen,
    };

    EventMapper() = default;
    /// Closes the gamepads it opened (before SDL's game controller system is shut down).
    ~EventMapper();
    EventMapper(const EventMapper&) = delete;
    EventMapper& operator=(const EventMapper&) = delete;

    /// Feeds one event into `input`. Mouse events come in window points, `pointToPixel` pixels each
    /// (more than one on a high-DPI screen); touches come as fractions of the drawable, `width` x
    /// `height` pixels.
    WindowAction feed(const SDL_Event& event, Input& input, Vec2 pointToPixel, int width, int height);
    /// Closes every gamepad opened so far.
    void closePads();
    /// Gives the pulses the game asked for since the last call to every gamepad that can rumble (one
    /// that cannot says so through SDL, which is not worth a warning).
    void rumble(const Haptics& haptics);

private:
    void updatePad(Input& input) const;

    std::map<SDL_JoystickID, SDL_GameController*> pads_;
    /// Haptics::pulses() when the pads were last buzzed.
    std::uint64_t pulsesGiven_ = 0;
    /// The d-pad's direction (y up), which steers like the stick while held.
    Vec2 dpad_;
    /// The left stick, as the gamepad reports it (y down), in [-1, 1].
    float axisX_ = 0.0f, axisY_ = 0.0f;
};

} // namespace engine
