#pragma once

#include "engine/scene/Component.h"

namespace game {

/// The music option of the settings: repaints its own image for the value the toggle after it is about
/// to store (bound before SettingsMenu.PlayPauseMusic on the same button).
class MusicButton final : public engine::Component {
    ENGINE_COMPONENT(MusicButton)
public:
    /// The unselected look while "MusicEnabled" still reads 1, else the selected look. No sound.
    void ChangeColor();
};

} // namespace game
