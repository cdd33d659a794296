#include "game/screens/PauseMenu.h"

#include "engine/prefs/Prefs.h"
#include "engine/scene/Engine.h"
#include "engine/ui/FocusScope.h"
#include "game/audio/AudioManager.h"
#include "game/audio/ClickSound.h"
#include "game/audio/MusicSwitch.h"
#include "game/screens/GetReady.h"
#include "game/state/PrefKeys.h"

namespace game {

ENGINE_REGISTER_COMPONENT(PauseMenu)

void PauseMenu::describe(engine::TypeBuilder<PauseMenu>& t) {
    t.field<&PauseMenu::pauseMenuUI>("pauseMenuUI")
        .op<&PauseMenu::PauseGame>("PauseGame")
        .op<&PauseMenu::ResumeGame>("ResumeGame")
        .op<&PauseMenu::MainMenu>("MainMenu");
}

void PauseMenu::PauseGame() {
    ClickSound::play(engine());
    if (auto* audio = MusicSwitch::player(engine())) audio->Pause("GameMusic2");
    if (pauseMenuUI) pauseMenuUI->setActive(true);
    // A countdown under the panel would run out unseen; the resume starts it afresh.
    if (auto* ready = engine().findComponent<GetReady>()) ready->Cancel();
    engine().time().setTimeScale(0.0f);
}

void PauseMenu::ResumeGame() {
    ClickSound::play(engine());
    if (auto* audio = MusicSwitch::player(engine())) audio->PlayWithFadeIn("GameMusic2", 0.5f);
    if (pauseMenuUI) pauseMenuUI->setActive(false);
    // The thumbs are off the controls after the panel: play goes on after "Get ready", where the scene
    // has it.
    if (auto* ready = engine().findComponent<GetReady>())
        ready->Begin();
    else
        engine().time().setTimeScale(1.0f);
}

void PauseMenu::MainMenu() {
    ClickSound::play(engine());
    engine().loadScene(0);
    engine().time().setTimeScale(1.0f);
    // The level music stays paused from the pause; only the menu music comes in.
    if (auto* audio = MusicSwitch::player(engine())) audio->PlayWithFadeIn("GameMusic", 1.0f);
}

bool PauseMenu::RunInPlay() const {
    // The "Get ready" countdown stands the time still, but the run is in play: the player is about to
    // take the controls again.
    const auto* ready = engine().findComponent<GetReady>();
    if (engine().time().timeScale() <= 0.0f && !(ready && ready->holding())) return false;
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
