#pragma once

#include "engine/ui/UiLayout.h"

namespace engine {

class Joystick;
class UiPass;

/// How the on-screen joystick is drawn (registered with the UI pass, over its node's image): its base
/// filling the largest square of its node's rectangle and its knob where the stick is, grey and faint
/// while it is disabled.
class JoystickDrawing {
public:
    static void draw(Joystick& joystick, const UiLayout::Node& node, UiPass& pass);
};

} // namespace engine
