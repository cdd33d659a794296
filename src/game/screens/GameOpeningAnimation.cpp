#include "game/screens/GameOpeningAnimation.h"

#include "engine/prefs/Prefs.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Image.h"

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
    bool dark = engine().prefs().getString("selectedMode", "Light") == "Dark";
    if (auto* image = gameObject().getComponent<engine::Image>())
        image->color = dark ? darkGreenAnimationColor : lightGreenAnimationColor;
}

void GameOpeningAnimation::Disable() {
    gameObject().setActive(false);
}

} // namespace game
