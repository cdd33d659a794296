#include "game/screens/MainMenuOpeningAnimation.h"

#include "engine/prefs/Prefs.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Image.h"

namespace game {

ENGINE_REGISTER_COMPONENT(MainMenuOpeningAnimation)

void MainMenuOpeningAnimation::describe(engine::TypeBuilder<MainMenuOpeningAnimation>& t) {
    t.field<&MainMenuOpeningAnimation::lightGreenAnimationColor>("lightGreenAnimationColor")
        .field<&MainMenuOpeningAnimation::darkGreenAnimationColor>("darkGreenAnimationColor")
        .op<&MainMenuOpeningAnimation::Disable>("Disable");
}

void MainMenuOpeningAnimation::OnStart() {
    bool dark = engine().prefs().getString("selectedMode", "Light") == "Dark";
    if (auto* image = gameObject().getComponent<engine::Image>())
        image->color = dark ? darkGreenAnimationColor : lightGreenAnimationColor;
}

void MainMenuOpeningAnimation::Disable() {
    gameObject().setActive(false);
}

} // namespace game
