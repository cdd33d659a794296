#pragma once

#include "engine/core/Color.h"

namespace engine {
class GameObject;
}

namespace game {

/// How an option button of the settings shows its state: its image at full colour when the option is
/// on or chosen, greyed and half transparent when not. A button may also carry a child named "Off" (the
/// music and sound buttons' slash), shown while it has the second look, so an option switched off is
/// told by more than a paler colour.
class OptionLook {
public:
    static constexpr engine::Color selected = engine::Color::bytes(255, 255, 255, 255);
    static constexpr engine::Color unselected = engine::Color::bytes(200, 200, 200, 128);

    /// Gives the image on `button` the look, and its "Off" mark; an object without them (or none) is
    /// skipped.
    static void paint(engine::GameObject* button, bool on);
};

} // namespace game
