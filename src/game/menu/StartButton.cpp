/*
 * Switches the main menu between its start button and the choice of game mode. ShowGameModes and
 * HideGameModes set the same four objects to opposite states, so each undoes the other.
 */
#include "game/menu/StartButton.h"

#include "engine/ui/Button.h"
#include "game/audio/ClickSound.h"

#include <initializer_list>

namespace game {

ENGINE_REGISTER_COMPONENT(StartButton)

void StartButton::describe(engine::TypeBuilder<StartButton>& t) {
    t.field<&StartButton::infitineModeButton>("infitineModeButton")
        .field<&StartButton::challangeModeButton>("challangeModeButton")
        .field<&StartButton::backButton>("backButton")
        .op<&StartButton::ShowGameModes>("ShowGameModes")
        .op<&StartButton::HideGameModes>("HideGameModes");
}

namespace {
// Passes over null entries and objects without a Button, so one unset mode button does not keep
// the other from switching.
void setInteractable(std::initializer_list<engine::GameObject*> objects, bool interactable) {
    for (engine::GameObject* o : objects)
        if (o)
            if (auto* button = o->getComponent<engine::Button>()) button->interactable = interactable;
}
} // namespace

void StartButton::ShowGameModes() {
    setInteractable({infitineModeButton.get(), challangeModeButton.get()}, true);
    if (backButton) backButton->setActive(true);
    // This hides the component's own object, so the way back has to be triggered from another one,
    // such as the back button.
    gameObject().setActive(false);
}

void StartButton::HideGameModes() {
    ClickSound::play(engine());
    setInteractable({infitineModeButton.get(), challangeModeButton.get()}, false);
    if (backButton) backButton->setActive(false);
    gameObject().setActive(true);
}

} // namespace game
