/*
 * Turns pointer and key events into held states and one-frame edges, and derives a direction stick
 * from the keys. beginFrame() must run before a frame's new events, or it would erase their edges.
 */
#include "platform/Input.h"

namespace engine {

void Input::beginFrame() {
    down_ = false;
    up_ = false;
    for (auto& [name, key] : keys_) key.pressedThisFrame = false;
}

void Input::pressPointer(Vec2 pos) {
    position_ = pos;
    // Only the change from released to held counts as a press. A press and release within one
    // frame leaves both edges set.
    if (!held_) down_ = true;
    held_ = true;
}

void Input::movePointer(Vec2 pos) { position_ = pos; }

void Input::releasePointer() {
    if (held_) up_ = true;
    held_ = false;
}

bool Input::keyDown(const std::string& name) const {
    auto it = keys_.find(name);
    return it != keys_.end() && it->second.pressedThisFrame;
}

bool Input::keyHeld(const std::string& name) const {
    auto it = keys_.find(name);
    return it != keys_.end() && it->second.held;
}

void Input::setKey(const std::string& name, bool down) {
    KeyState& k = keys_[name];
    // A repeated down event for a held key sets no new edge.
    if (down && !k.held) k.pressedThisFrame = true;
    k.held = down;
    updateStick();
}

void Input::updateStick() {
    Vec2 v;
    if (keyHeld("Left") || keyHeld("A")) v.x -= 1.0f;
    if (keyHeld("Right") || keyHeld("D")) v.x += 1.0f;
    if (keyHeld("Up") || keyHeld("W")) v.y += 1.0f;
    if (keyHeld("Down") || keyHeld("S")) v.y -= 1.0f;
    // Opposite keys cancel out, and diagonals are shortened to length 1: Right with Up gives (1,
    // 1), which becomes about (0.71, 0.71).
    stick_ = v.length() > 1.0f ? v.normalized() : v;
}

} // namespace engine
