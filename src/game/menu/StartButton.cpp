/*
 * Swaps the start button for the two mode buttons: one press enables both, then deactivates the
 * start button's own object.
 */
#include "game/menu/StartButton.h"

#include "engine/ui/Button.h"

namespace game {

ENGINE_REGISTER_COMPONENT(StartButton)

void StartButton::describe(engine::TypeBuilder<StartButton>& t) {
    t.field<&StartButton::infitineModeButton>("infitineModeButton")
        .field<&StartButton::challangeModeButton>("challangeModeButton")
        .op<&StartButton::ShowGameModes>("ShowGameModes");
}

void StartButton::ShowGameModes() {
    // Each reference is checked on its own, so a missing one does not keep the other from being
    // enabled.
    for (engine::GameObject* mode : {infitineModeButton.get(), challangeModeButton.get()})
        if (mode)
            if (auto* button = mode->getComponent<engine::Button>()) button->interactable = true;
    gameObject().setActive(false);
}

} // namespace game
