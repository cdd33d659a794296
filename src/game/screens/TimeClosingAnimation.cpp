#include "game/screens/TimeClosingAnimation.h"

#include "engine/prefs/Prefs.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/state/Settings.h"

#include <vector>

namespace game {

ENGINE_REGISTER_COMPONENT(TimeClosingAnimation)

void TimeClosingAnimation::describe(engine::TypeBuilder<TimeClosingAnimation>& t) {
    t.field<&TimeClosingAnimation::lightGreenAnimationColor>("lightGreenAnimationColor")
        .field<&TimeClosingAnimation::darkGreenAnimationColor>("darkGreenAnimationColor")
        .field<&TimeClosingAnimation::lightGreyTextColor>("lightGreyTextColor")
        .field<&TimeClosingAnimation::darkGreyTextColor>("darkGreyTextColor")
        .op<&TimeClosingAnimation::EndGame>("EndGame");
}

void TimeClosingAnimation::OnStart() {
    bool dark = Settings::darkTheme(engine().prefs());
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
