#include "game/screens/CrushClosingAnimation.h"

#include "engine/prefs/Prefs.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/audio/AudioManager.h"
#include "game/enemies/EnemyWaveController.h"

#include <string>
#include <vector>

namespace game {

ENGINE_REGISTER_COMPONENT(CrushClosingAnimation)

void CrushClosingAnimation::describe(engine::TypeBuilder<CrushClosingAnimation>& t) {
    t.field<&CrushClosingAnimation::lightGreenAnimationColor>("lightGreenAnimationColor")
        .runtime()
        .field<&CrushClosingAnimation::darkGreenAnimationColor>("darkGreenAnimationColor")
        .runtime()
        .field<&CrushClosingAnimation::lightGreyTextColor>("lightGreyTextColor")
        .runtime()
        .field<&CrushClosingAnimation::darkGreyTextColor>("darkGreyTextColor")
        .runtime()
        .field<&CrushClosingAnimation::newBest>("newBest")
        .op<&CrushClosingAnimation::ShowScore>("ShowScore")
        .op<&CrushClosingAnimation::Celebrate>("Celebrate");
}

namespace {
/// The panel's first text label in hierarchy order; the panel may still be hidden when it is asked.
engine::Text* firstText(const engine::GameObject& panel) {
    std::vector<engine::Text*> texts;
    panel.getComponentsInChildren<engine::Text>(texts, true);
    return texts.empty() ? nullptr : texts.front();
}
} // namespace

void CrushClosingAnimation::OnStart() {
    bool dark = engine().prefs().getString("selectedMode", "Light") == "Dark";
    if (auto* image = gameObject().getComponent<engine::Image>())
        image->color = dark ? darkGreenAnimationColor : lightGreenAnimationColor;
    if (engine::Text* text = firstText(gameObject()))
        text->color = dark ? lightGreyTextColor : darkGreyTextColor;
}

void CrushClosingAnimation::ShowScore() {
    engine::Prefs& prefs = engine().prefs();
    celebrating_ = false;
    if (newBest) newBest->setActive(false);
    // A challenge crash keeps the panel's authored text.
    if (prefs.getInt("isChallange", 0) != 0) return;
    int best = prefs.getInt("highestScore", 0);
    int score = EnemyWaveController::highScore;
    engine::Text* text = firstText(gameObject());
    if (!text) return;
    // The best is still the one from before this run: the crash stores the new one after this.
    if (best < score) {
        text->text = "New High Score\n" + std::to_string(score);
        celebrating_ = true;
        if (newBest) newBest->setActive(true);
    } else {
        text->text = "Score: " + std::to_string(score) +
                     "\nHigh Score: " + std::to_string(prefs.getInt("highestScore", 0));
    }
}

void CrushClosingAnimation::Celebrate() {
    if (!celebrating_) return;
    // As the crash sound goes: only with the sound switched on and stored so.
    if (engine().prefs().getInt("SoundEnabled", 0) != 1) return;
    if (auto* audio = engine().findComponent<AudioManager>()) audio->PlayWithPitch("LevelWonSound", 1.25f);
}

} // namespace game
