/*
 * Colours the menu's opening cover for the stored theme and removes it when Disable is called.
 */
#include "game/screens/MainMenuOpeningAnimation.h"

#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "game/screens/CoverColour.h"

namespace game {

ENGINE_REGISTER_COMPONENT(MainMenuOpeningAnimation)

void MainMenuOpeningAnimation::describe(engine::TypeBuilder<MainMenuOpeningAnimation>& t) {
    t.field<&MainMenuOpeningAnimation::lightGreenAnimationColor>("lightGreenAnimationColor")
        .runtime()
        .field<&MainMenuOpeningAnimation::darkGreenAnimationColor>("darkGreenAnimationColor")
        .runtime()
        .op<&MainMenuOpeningAnimation::Disable>("Disable");
}

void MainMenuOpeningAnimation::OnStart() {
    // Both greens are passed and the helper picks one. This happens at the start only, so a theme
    // changed while the cover shows does not repaint it here.
    CoverColour::paint(*this, lightGreenAnimationColor, darkGreenAnimationColor);
}

void MainMenuOpeningAnimation::Disable() {
    gameObject().setActive(false);
}

} // namespace game
