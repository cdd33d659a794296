#pragma once

#include "engine/core/Ref.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

namespace game {

/// The main menu's start button: it gives way to the two mode buttons, which the scene authors not
/// interactable.
class StartButton final : public engine::Component {
    ENGINE_COMPONENT(StartButton)
public:
    /// The endless-mode button.
    engine::Ref<engine::GameObject> infitineModeButton;
    /// The challenge-mode button.
    engine::Ref<engine::GameObject> challangeModeButton;

    /// Makes both mode buttons interactable and hides the start button itself.
    void ShowGameModes();
};

} // namespace game
