/*
 * Colours a scene's opening cover for the stored theme, lets pointer input through it from
 * creation on, and takes it away when Disable is called.
 */
#include "game/screens/GameOpeningAnimation.h"

#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Image.h"
#include "game/screens/CoverColour.h"

namespace game {

ENGINE_REGISTER_COMPONENT(GameOpeningAnimation)

void GameOpeningAnimation::describe(engine::TypeBuilder<GameOpeningAnimation>& t) {
    t.field<&GameOpeningAnimation::lightGreenAnimationColor>("lightGreenAnimationColor")
        .runtime()
        .field<&GameOpeningAnimation::darkGreenAnimationColor>("darkGreenAnimationColor")
        .runtime()
        .op<&GameOpeningAnimation::Disable>("Disable");
}

void GameOpeningAnimation::OnCreate() {
    // Before the scene's first frame routes the pointer, whatever the scene data says.
    if (auto* image = gameObject().getComponent<engine::Image>()) image->raycastTarget = false;
}

void GameOpeningAnimation::OnStart() {
    CoverColour::paint(*this, lightGreenAnimationColor, darkGreenAnimationColor);
}

void GameOpeningAnimation::Disable() {
    // Deactivating the whole object takes the image and this component out together; nothing in
    // this class switches it back on.
    gameObject().setActive(false);
}

} // namespace game
