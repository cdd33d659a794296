#pragma once

#include "engine/core/Ref.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

namespace game {

/// The main menu's start button: it gives way to the two mode buttons, which the scene authors not
/// interactable, and to a back button, which the scene authors hidden; back (or Escape, the back
/// button being the menu's cancel button) brings the start button back.
class StartButton final : public engine::Component {
    ENGINE_COMPONENT(StartButton)
public:
    /// The endless-mode button.
    engine::Ref<engine::GameObject> infitineModeButton;
    /// The challenge-mode button.
    engine::Ref<engine::GameObject> challangeModeButton;
    /// The button that backs out of the choice of mode; optional.
    engine::Ref<engine::GameObject> backButton;

    /// Makes both mode buttons interactable, shows the back button and hides the start button itself.
    void ShowGameModes();
    /// After the click sound: both mode buttons not interactable again, the back button hidden and the
    /// start button shown, as the menu opened.
    void HideGameModes();
};

} // namespace game
