/*
 * Gathers pointer, touch, key and stick events into the state of one frame. beginFrame clears the
 * one-frame edges, the feeding calls then set them again, and held state carries over between
 * frames. The first finger is passed on to the pointer calls, so mouse and touch share held_,
 * position_ and both edges. Claims mark a press as taken by a control, and steeringPosition passes
 * over it.
 */
#include "engine/input/Input.h"

#include <algorithm>
#include <cmath>

namespace engine {

void Input::beginFrame() {
    down_ = false;
    up_ = false;
    wheel_ = {};
    handsActive_ = false;
    for (auto& [name, key] : keys_)
        key.pressedThisFrame = false;
    std::erase_if(fingers_, [](const Finger& f) { return f.released; });
    for (Finger& f : fingers_)
        f.pressed = false;
}

// Unlike beginFrame, this leaves handsActive_ as it is, so a swallowed frame still counts as one
// with activity.
void Input::swallowFrame() {
    down_ = false;
    up_ = false;
    wheel_ = {};
    for (auto& [name, key] : keys_)
        key.pressedThisFrame = false;
    // A lift taken away is still a lift: the finger is off the glass.
    std::erase_if(fingers_, [](const Finger& f) { return f.released; });
    for (Finger& f : fingers_)
        f.pressed = false;
}

void Input::pressPointer(Vec2 pos) {
    position_ = pos;
    // A press while already held only moves the pointer: there is no second down edge, and a
    // control's claim survives.
    if (!held_) {
        down_ = true;
        pointerOnControl_ = false;
    }
    held_ = true;
}

void Input::movePointer(Vec2 pos) {
    position_ = pos;
}

void Input::releasePointer() {
    if (held_) up_ = true;
    held_ = false;
}

bool Input::keyDown(const std::string& name) const {
    auto it = keys_.find(name);
    return it != keys_.end() && it->second.pressedThisFrame;
}

void Input::consumeKeyDown(const std::string& name) {
    if (auto it = keys_.find(name); it != keys_.end()) it->second.pressedThisFrame = false;
}

bool Input::keyHeld(const std::string& name) const {
    auto it = keys_.find(name);
    return it != keys_.end() && it->second.held;
}

void Input::setSafeArea(Insets insets) {
    const auto clean = [](float v) { return std::isfinite(v) && v > 0.0f ? v : 0.0f; };
    safeArea_ = {clean(insets.top), clean(insets.right), clean(insets.bottom), clean(insets.left)};
}

void Input::setKey(const std::string& name, bool down) {
    KeyState& k = keys_[name];
    // Repeated downs of a held key add no new press; a release in the same frame leaves the press
    // readable.
    if (down && !k.held) k.pressedThisFrame = true;
    k.held = down;
    updateStick();
}

void Input::touchDown(long finger, Vec2 pos) {
    // A touch under a held mouse button belongs to no one.
    if (!primaryFinger_ && held_) return;
    // A repeated down is dropped, but an id lifted earlier this frame may come down again as a new
    // entry.
    for (const Finger& f : fingers_)
        if (f.id == finger && !f.released) return;
    fingers_.push_back({finger, pos, true, false, false});
    // A second finger must not move or re-press the pointer the first one holds.
    if (primaryFinger_) return;
    primaryFinger_ = finger;
    pressPointer(pos);
}

void Input::touchMove(long finger, Vec2 pos) {
    for (Finger& f : fingers_)
        if (f.id == finger && !f.released) f.position = pos;
    if (primaryFinger_ == finger) movePointer(pos);
}

void Input::touchUp(long finger) {
    for (Finger& f : fingers_)
        if (f.id == finger) f.released = true;
    if (primaryFinger_ != finger) return;
    // No remaining finger is promoted: only a later touch can become primary.
    primaryFinger_.reset();
    releasePointer();
}

void Input::claimFinger(long finger) {
    for (Finger& f : fingers_)
        if (f.id == finger) f.onControl = true;
    if (primaryFinger_ == finger) pointerOnControl_ = true;
}

void Input::claimPointer() {
    pointerOnControl_ = true;
    if (primaryFinger_) claimFinger(*primaryFinger_);
}

std::optional<Vec2> Input::steeringPosition() const {
    if (!fingers_.empty()) {
        for (auto f = fingers_.rbegin(); f != fingers_.rend(); ++f)
            if (!f->released && !f->onControl) return f->position;
        // While fingers are listed the mouse is not consulted, even if all of them are lifted or
        // claimed.
        return std::nullopt;
    }
    if (held_ && !pointerOnControl_) return position_;
    return std::nullopt;
}

void Input::setGamepadAxes(float x, float y, float deadZone) {
    Vec2 v{x, -y};
    float len = v.length();
    if (len <= deadZone || deadZone >= 1.0f) {
        gamepad_ = {};
        return;
    }
    // With deadZone 0.2, a length of 0.6 becomes 0.4 / 0.8 = 0.5, direction unchanged.
    float scaled = std::min(1.0f, (len - deadZone) / (1.0f - deadZone));
    gamepad_ = v * (scaled / len);
}

void Input::updateStick() {
    Vec2 v;
    if (keyHeld("Left") || keyHeld("A")) v.x -= 1.0f;
    if (keyHeld("Right") || keyHeld("D")) v.x += 1.0f;
    if (keyHeld("Up") || keyHeld("W")) v.y += 1.0f;
    if (keyHeld("Down") || keyHeld("S")) v.y -= 1.0f;
    // Up with Right gives (1, 1), shortened to about (0.71, 0.71); opposite keys cancel to 0.
    stick_ = v.length() > 1.0f ? v.normalized() : v;
}

} // namespace engine
