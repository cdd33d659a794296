/*
 * Merges a pointer drag and a stick value into one direction. The dead zone applies only to the
 * reported axes, so the knob can shift while both still read zero.
 */
#include "engine/ui/Joystick.h"

#include "engine/ui/UiLayout.h"

#include <algorithm>

namespace engine {

ENGINE_REGISTER_COMPONENT(Joystick)

void Joystick::describe(TypeBuilder<Joystick>& t) {
    t.field<&Joystick::baseSprite>("baseSprite")
        .field<&Joystick::knobSprite>("knobSprite")
        .field<&Joystick::handleRange>("handleRange")
        .field<&Joystick::deadZone>("deadZone")
        .field<&Joystick::knobSize>("knobSize")
        .field<&Joystick::dragging_>("dragging")
        .runtime()
        .field<&Joystick::drag_>("dragValue")
        .runtime()
        .field<&Joystick::stick_>("stick")
        .runtime();
}

Vec2 Joystick::knobOffset() const {
    if (!enabled()) return {};
    // A drag outranks the stick. A value of (1, 1) is cut to about (0.71, 0.71); shorter ones pass
    // unchanged.
    Vec2 v = dragging_ ? drag_ : stick_;
    return v.length() > 1.0f ? v.normalized() : v;
}

float Joystick::travel() const {
    // With knobSize 0.47 and handleRange 1 this gives min(1, 0.53) = 0.53.
    float knob = std::clamp(knobSize, 0.0f, 1.0f);
    return std::clamp(std::min(handleRange, 1.0f - knob), 0.01f, 1.0f);
}

float Joystick::horizontal() const {
    Vec2 v = knobOffset();
    // The whole length is tested, so a small x survives beside a large y.
    return v.length() < deadZone ? 0.0f : v.x;
}

float Joystick::vertical() const {
    Vec2 v = knobOffset();
    return v.length() < deadZone ? 0.0f : v.y;
}

void Joystick::OnDeactivate() {
    setDrag(false, {});
}

void Joystick::OnEnabledChanged() {
    if (!enabled()) setDrag(false, {});
}

namespace {

[[maybe_unused]] const bool laidOut = UiLayout::addElement<Joystick>(
    {.note = [](UiLayout::Node& n, Component& c) { n.joystick = &static_cast<Joystick&>(c); }});

} // namespace

} // namespace engine
