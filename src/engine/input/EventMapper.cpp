/*
 * Turns SDL events into calls on Input and passes haptic pulses back to the gamepads. The caller
 * hands each event to feed, which updates the pointer, touch, key or pad state and returns what
 * the window itself must do, if anything. Open controllers are kept in pads_, but the stick and
 * d-pad values are one set shared by all of them, so the latest event wins whichever pad sent it.
 * Any change to those values goes through updatePad, which picks the one source that steers.
 */
#include "engine/input/EventMapper.h"

#include "engine/input/Haptics.h"
#include "engine/input/Input.h"

#include <cmath>

namespace engine {

namespace {

/// The key a gamepad button counts as, or null for buttons the game does not use.
const char* padKeyName(Uint8 button) {
    // The names share setKey with the keyboard's SDL key names; the "Gamepad " prefix keeps
    // "Gamepad Up" apart from the arrow key "Up".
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
        // Axis values run from -32768 to 32767, so 8192 itself does not count yet and 8193 does.
        return e.caxis.value > 8192 || e.caxis.value < -8192;
    default:
        return false;
    }
}

} // namespace

// The mapper owns the controllers it opened, so those still plugged in are closed here.
EventMapper::~EventMapper() {
    closePads();
}

void EventMapper::closePads() {
    for (auto& [id, pad] : pads_)
        SDL_GameControllerClose(pad);
    pads_.clear();
}

// The d-pad overrides the stick while any direction is held. A diagonal (1, 1) has length 1.41 and
// is scaled to about (0.71, 0.71), so it steers no harder than a single direction.
void EventMapper::updatePad(Input& input) const {
    if (dpad_.x != 0.0f || dpad_.y != 0.0f)
        input.setGamepadStick(dpad_.length() > 1.0f ? dpad_.normalized() : dpad_);
    else
        input.setGamepadAxes(axisX_, axisY_);
}

EventMapper::WindowAction EventMapper::feed(const SDL_Event& e, Input& input, Vec2 scale, int width,
                                            int height) {
    // Done before the switch, so input that is otherwise ignored, such as a right click or a key
    // repeat, still counts as the player's hands.
    if (byHand(e)) input.noteHands();
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    switch (e.type) {
    case SDL_QUIT:
        return WindowAction::Close;
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) return WindowAction::Close;
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) return WindowAction::Resized;
        break;
    // A touch also arrives as a made-up mouse event; the touch itself is what counts.
    case SDL_MOUSEBUTTONDOWN:
        if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT && !input.touchActive())
            input.pressPointer({e.button.x * scale.x, e.button.y * scale.y});
        break;
    case SDL_MOUSEBUTTONUP:
        if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT &&
            !input.touchActive()) {
            // The pointer is moved first so that the release happens where the button came up,
            // even if no motion event led there.
            input.movePointer({e.button.x * scale.x, e.button.y * scale.y});
            input.releasePointer();
        }
        break;
    case SDL_MOUSEMOTION:
        if (e.motion.which != SDL_TOUCH_MOUSEID && !input.touchActive())
            input.movePointer({e.motion.x * scale.x, e.motion.y * scale.y});
        break;
    case SDL_MOUSEWHEEL: {
        // A flipped wheel reports its values negated; this turns them back so that one sign means
        // one direction.
        float flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
        input.addWheel({static_cast<float>(e.wheel.x) * flip, static_cast<float>(e.wheel.y) * flip});
        break;
    }
    case SDL_FINGERDOWN:
        // SDL gives finger positions as fractions of the window, so 0.5 at a width of 800 becomes
        // 400. Mouse positions come in window coordinates and take the scale instead.
        input.touchDown(static_cast<long>(e.tfinger.fingerId), {e.tfinger.x * w, e.tfinger.y * h});
        break;
    case SDL_FINGERMOTION:
        input.touchMove(static_cast<long>(e.tfinger.fingerId), {e.tfinger.x * w, e.tfinger.y * h});
        break;
    case SDL_FINGERUP:
        input.touchUp(static_cast<long>(e.tfinger.fingerId));
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        // A held key sends repeats; dropping them leaves one press and one release.
        if (e.key.repeat) break;
        bool down = e.type == SDL_KEYDOWN;
        if (down && e.key.keysym.sym == SDLK_F11) return WindowAction::ToggleFullscreen;
        const char* name = SDL_GetKeyName(e.key.keysym.sym);
        // SDL returns an empty name for a key it has none for.
        if (name && *name) input.setKey(name, down);
        break;
    }
    case SDL_CONTROLLERDEVICEADDED:
        // The added event carries a device index, the removed event an instance id. Storing the
        // pad under its instance id is what lets the removal find it.
        if (SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which))
            pads_[SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad))] = pad;
        break;
    case SDL_CONTROLLERDEVICEREMOVED:
        if (auto it = pads_.find(e.cdevice.which); it != pads_.end()) {
            SDL_GameControllerClose(it->second);
            pads_.erase(it);
            // A pad pulled out while steering sends no centring event, so the values are zeroed
            // here or the last direction would stick.
            axisX_ = axisY_ = 0.0f;
            dpad_ = {};
            updatePad(input);
        }
        break;
    case SDL_CONTROLLERAXISMOTION:
        // Full left is -32768, which gives slightly less than -1.
        if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) axisX_ = e.caxis.value / 32767.0f;
        if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) axisY_ = e.caxis.value / 32767.0f;
        updatePad(input);
        break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
        float v = e.type == SDL_CONTROLLERBUTTONDOWN ? 1.0f : 0.0f;
        // The menus hear the buttons as keys; the d-pad also steers like the stick.
        if (const char* key = padKeyName(e.cbutton.button)) input.setKey(key, v > 0.0f);
        switch (e.cbutton.button) {
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            // Releasing gives -0, which still compares equal to 0, so updatePad goes back to the
            // stick.
            dpad_.x = -v;
            break;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            dpad_.x = v;
            break;
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
            dpad_.y = v;
            break;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            dpad_.y = -v;
            break;
        default:
            break;
        }
        updatePad(input);
        break;
    }
    default:
        break;
    }
    return WindowAction::None;
}

void EventMapper::rumble(const Haptics& haptics) {
    // The pulse count tells a new pulse from one already given, so calling this repeatedly does
    // not restart the motors. Several pulses between two calls give one rumble, with the strength
    // and length read now.
    if (haptics.pulses() == pulsesGiven_) return;
    pulsesGiven_ = haptics.pulses();
    // A strength of 0.5 gives 32768 and 1 gives 65535, the largest a Uint16 holds, so the strength
    // must stay within 0 to 1.
    const auto level = static_cast<Uint16>(std::lround(haptics.strength() * 65535.0f));
    const auto ms = static_cast<Uint32>(std::lround(haptics.seconds() * 1000.0f));
    for (auto& [id, pad] : pads_)
        SDL_GameControllerRumble(pad, level, level, ms);
}

} // namespace engine
