#pragma once

#include "engine/scene/Component.h"

namespace game {

/// The sound option of the settings: repaints its own image for the value the toggle after it is about
/// to store (bound before SettingsMenu.PlayPauseSound on the same button).
class SoundButton final : public engine::Component {
    ENGINE_COMPONENT(SoundButton)
public:
    /// The unselected look while "SoundEnabled" still reads 1, else the selected look. No sound.
    void ChangeColor();
};

} // namespace game
