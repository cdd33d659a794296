#include "game/screens/TimeClosingAnimation.h"

#include "engine/prefs/Prefs.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

#include <vector>

namespace game {

ENGINE_REGISTER_COMPONENT(TimeClosingAnimation)

void TimeClosingAnimation::describe(engine::TypeBuilder<TimeClosingAnimation>& t) {
    t.field<&TimeClosingAnimation::lightGreenAnimationColor>("lightGreenAnimationColor")
        .runtime()
        .field<&TimeClosingAnimation::darkGreenAnimationColor>("darkGreenAnimationColor")
        .runtime()
        .field<&TimeClosingAnimation::lightGreyTextColor>("lightGreyTextColor")
        .runtime()
        .field<&TimeClosingAnimation::darkGreyTextColor>("darkGreyTextColor")
        .runtime()
        .op<&TimeClosingAnimation::EndGame>("EndGame");
}

void TimeClosingAnimation::OnStart() {
    bool dark = engine().prefs().getString("selectedMode", "Light") == "Dark";
    if (auto* image = gameObject().getComponent<engine::Image>())
        image->color = dark ? darkGreenAnimationColor : lightGreenAnimationColor;
    std::vector<engine::Text*> texts;
    gameObject().getComponentsInChildren<engine::Text>(texts, true);
    if (!texts.empty()) texts.front()->color = dark ? lightGreyTextColor : darkGreyTextColor;
}

void TimeClosingAnimation::EndGame() {
    engine().loadScene(0);
}

} // namespace game
