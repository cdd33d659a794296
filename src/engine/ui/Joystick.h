#pragma once

#include "engine/core/Vec2.h"
#include "engine/scene/Component.h"
#include "engine/scene/SpriteRef.h"
#include "engine/scene/SpriteSlot.h"

namespace engine {

/// The on-screen joystick: a base and a knob on the canvas. Dragging the knob gives horizontal and
/// vertical values in [-1, 1] (length at most 1), (0, 0) when released; the arrow keys, WASD and a
/// gamepad's left stick feed it too. A disabled joystick reports (0, 0) and does not react.
class Joystick final : public Component {
    ENGINE_COMPONENT(Joystick)
public:
    SpriteRef baseSprite{"sprites/ui/JoystickBase.svg"};
    SpriteRef knobSprite{"sprites/ui/JoystickKnob.svg"};
    /// How far the knob's centre may travel from the base's centre, as a fraction of the base's half
    /// size; never further than keeps the whole knob on the base (see travel()).
    float handleRange = 1.0f;
    /// Values below this length count as (0, 0).
    float deadZone = 0.0f;
    /// The knob's diameter as a fraction of the base's width.
    float knobSize = 0.47f;

    float horizontal() const;
    float vertical() const;
    Vec2 direction() const { return {horizontal(), vertical()}; }
    /// Whether a finger or the mouse is holding the knob.
    bool dragging() const { return dragging_; }

    // Fed by the user interface routing.
    void setDrag(bool dragging, Vec2 value) {
        dragging_ = dragging;
        drag_ = value;
    }
    /// The current keyboard/gamepad/script stick, set each frame.
    void setStick(Vec2 v) { stick_ = v; }
    /// Where the knob sits: the value before the dead zone, length at most 1.
    Vec2 knobOffset() const;
    /// How far the knob's centre travels at a value of length 1, as a fraction of the base's half size:
    /// `handleRange`, cut down so that the knob never reaches past the base's rim.
    float travel() const;

    void OnDeactivate() override;
    void OnEnabledChanged() override;

    /// Renderer bookkeeping; not for game code.
    SpriteSlot baseSlot;
    SpriteSlot knobSlot;

private:
    bool dragging_ = false;
    Vec2 drag_;
    Vec2 stick_;
};

} // namespace engine
