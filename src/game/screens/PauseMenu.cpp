#include "game/screens/PauseMenu.h"

#include "engine/prefs/Prefs.h"
#include "engine/scene/Engine.h"
#include "engine/ui/FocusScope.h"
#include "game/audio/AudioManager.h"

namespace game {

ENGINE_REGISTER_COMPONENT(PauseMenu)

void PauseMenu::describe(engine::TypeBuilder<PauseMenu>& t) {
    t.field<&PauseMenu::pauseMenuUI>("pauseMenuUI")
        .op<&PauseMenu::PauseGame>("PauseGame")
        .op<&PauseMenu::ResumeGame>("ResumeGame")
        .op<&PauseMenu::MainMenu>("MainMenu");
}

void PauseMenu::ClickSound() {
    if (engine().prefs().getInt("SoundEnabled", 1) == 1)
        if (auto* audio = engine().findComponent<AudioManager>()) audio->Play("ButtonSound");
}

void PauseMenu::PauseGame() {
    ClickSound();
    if (engine().prefs().getInt("MusicEnabled", 1) == 1)
        if (auto* audio = engine().findComponent<AudioManager>()) audio->Pause("GameMusic2");
    if (pauseMenuUI) pauseMenuUI->setActive(true);
    engine().time().setTimeScale(0.0f);
}

void PauseMenu::ResumeGame() {
    ClickSound();
    if (engine().prefs().getInt("MusicEnabled", 1) == 1)
        if (auto* audio = engine().findComponent<AudioManager>()) audio->PlayWithFadeIn("GameMusic2", 0.5f);
    if (pauseMenuUI) pauseMenuUI->setActive(false);
    engine().time().setTimeScale(1.0f);
}

void PauseMenu::MainMenu() {
    ClickSound();
    engine().loadScene(0);
    engine().time().setTimeScale(1.0f);
    // The level music stays paused from the pause; only the menu music comes in.
    if (engine().prefs().getInt("MusicEnabled", 1) == 1)
        if (auto* audio = engine().findComponent<AudioManager>()) audio->PlayWithFadeIn("GameMusic", 1.0f);
}

bool PauseMenu::RunInPlay() const {
    if (engine().time().timeScale() <= 0.0f) return false;
    if (pauseMenuUI && pauseMenuUI->activeInHierarchy()) return false;
    // Every panel that takes the keys (the end-of-run panels, the pause panel) is a focus scope.
    bool panel = false;
    engine().forEachActive([&panel](engine::GameObject& go) {
        if (auto* scope = go.getComponent<engine::FocusScope>(); scope && scope->enabled()) panel = true;
        return !panel;
    });
    return !panel;
}

void PauseMenu::PauseWhenAway() {
    if (RunInPlay()) PauseGame();
}

void PauseMenu::OnFrame() {
    // While the pause panel (or any other panel) shows, it takes Escape itself.
    const engine::Input& in = engine().input();
    if (!in.keyDown("Escape") && !in.keyDown("Gamepad Start")) return;
    if (pauseMenuUI && pauseMenuUI->activeSelf())
        ResumeGame();
    else
        PauseGame();
}

} // namespace game
