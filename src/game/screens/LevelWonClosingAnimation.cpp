#include "game/screens/LevelWonClosingAnimation.h"

#include "engine/prefs/Prefs.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

#include <vector>

namespace game {

ENGINE_REGISTER_COMPONENT(LevelWonClosingAnimation)

void LevelWonClosingAnimation::describe(engine::TypeBuilder<LevelWonClosingAnimation>& t) {
    t.field<&LevelWonClosingAnimation::lightGreenAnimationColor>("lightGreenAnimationColor")
        .runtime()
        .field<&LevelWonClosingAnimation::darkGreenAnimationColor>("darkGreenAnimationColor")
        .runtime()
        .field<&LevelWonClosingAnimation::lightGreyTextColor>("lightGreyTextColor")
        .runtime()
        .field<&LevelWonClosingAnimation::darkGreyTextColor>("darkGreyTextColor")
        .runtime()
        .op<&LevelWonClosingAnimation::EndGame>("EndGame");
}

void LevelWonClosingAnimation::OnStart() {
    bool dark = engine().prefs().getString("selectedMode", "Light") == "Dark";
    if (auto* image = gameObject().getComponent<engine::Image>())
        image->color = dark ? darkGreenAnimationColor : lightGreenAnimationColor;
    std::vector<engine::Text*> texts;
    gameObject().getComponentsInChildren<engine::Text>(texts, true);
    // The dark look reaches the second label too; the light one leaves it as authored.
    if (dark) {
        for (std::size_t i = 0; i < texts.size() && i < 2; ++i)
            texts[i]->color = lightGreyTextColor;
    } else if (!texts.empty()) {
        texts.front()->color = darkGreyTextColor;
    }
}

void LevelWonClosingAnimation::EndGame() {
    engine().loadScene(0);
}

} // namespace game
