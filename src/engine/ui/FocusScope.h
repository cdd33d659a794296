#pragma once

#include "engine/core/Ref.h"
#include "engine/scene/Component.h"

namespace engine {

class Button;

/// Marks a screen or panel whose buttons the keyboard and a gamepad can reach. The arrow keys or the
/// d-pad move a visible focus between its buttons (left and right inside a scroll view step the view a
/// panel), Enter, Space or A presses the focused button, and Escape, B or the phone's back key presses
/// `cancelButton`. Only the topmost scope on screen is navigated, and while it shows it keeps those
/// keys from everything beneath it, such as a level's pause key. Where no scope shows (a level in
/// play) the arrows only steer.
class FocusScope final : public Component {
    ENGINE_COMPONENT(FocusScope)
public:
    /// The button focused when the scope comes up; empty: the first one that can be pressed.
    Ref<Button> firstSelected;
    /// The button that Escape, B or back presses; empty: those keys do nothing here.
    Ref<Button> cancelButton;
};

} // namespace engine
