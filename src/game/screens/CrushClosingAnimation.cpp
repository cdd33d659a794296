#include "game/screens/CrushClosingAnimation.h"

#include "engine/prefs/Prefs.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Text.h"
#include "game/audio/AudioManager.h"
#include "game/modes/EnemyWaveController.h"
#include "game/state/PrefKeys.h"

#include <string>
#include <vector>

namespace game {

ENGINE_REGISTER_COMPONENT(CrushClosingAnimation)

void CrushClosingAnimation::describe(engine::TypeBuilder<CrushClosingAnimation>& t) {
    describeColours(t)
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
    paintTheme(1, 1);
}

void CrushClosingAnimation::ShowScore() {
    engine::Prefs& prefs = engine().prefs();
    celebrating_ = false;
    if (newBest) newBest->setActive(false);
    // A challenge crash keeps the panel's authored text.
    if (PrefKeys::isChallange.get(prefs) != 0) return;
    int best = PrefKeys::highestScore.get(prefs);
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
                     "\nHigh Score: " + std::to_string(PrefKeys::highestScore.get(prefs));
    }
}

void CrushClosingAnimation::Celebrate() {
    if (!celebrating_) return;
    // As the crash sound goes: only with the sound switched on and stored so.
    if (PrefKeys::soundEnabled.get(engine().prefs(), 0) != 1) return;
    if (auto* audio = engine().findComponent<AudioManager>()) audio->PlayWithPitch("LevelWonSound", 1.25f);
}

} // namespace game
