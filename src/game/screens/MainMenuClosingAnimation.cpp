/*
 * Covers the menu in the theme's green, then turns the stored mode and level into a scene load
 * when StartGame is called. The endless arena is loaded by name, a challenge level by build index
 * once its scene is known to exist. If it does not, the cover is removed and the menu carries on.
 */
#include "game/screens/MainMenuClosingAnimation.h"

#include "engine/core/Log.h"
#include "engine/prefs/Prefs.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "game/audio/MusicSwitch.h"
#include "game/modes/EnemyController.h"
#include "game/screens/CoverColour.h"
#include "game/state/PrefKeys.h"

#include <string>

namespace game {

ENGINE_REGISTER_COMPONENT(MainMenuClosingAnimation)

void MainMenuClosingAnimation::describe(engine::TypeBuilder<MainMenuClosingAnimation>& t) {
    t.field<&MainMenuClosingAnimation::lightGreenAnimationColor>("lightGreenAnimationColor")
        .runtime()
        .field<&MainMenuClosingAnimation::darkGreenAnimationColor>("darkGreenAnimationColor")
        .runtime()
        .op<&MainMenuClosingAnimation::StartGame>("StartGame");
}

void MainMenuClosingAnimation::OnStart() {
    CoverColour::paint(*this, lightGreenAnimationColor, darkGreenAnimationColor);
}

void MainMenuClosingAnimation::StartGame() {
    engine::Engine& e = engine();
    engine::Prefs& prefs = e.prefs();
    // Any stored value other than 1 starts the endless arena.
    if (PrefKeys::isChallange.get(prefs) != 1) {
        e.loadScene("Level Main");
        return;
    }
    int level = PrefKeys::level.get(prefs);
    int index = EnemyController::sceneIndexOfLevel(level);
    // Asked before loading because the stored number may have no scene behind it: level 7, for
    // example, needs build index 8.
    if (EnemyController::hasLevelScene(e, index)) {
        e.loadScene(index);
        return;
    }
    // Not a crash and not a loop of loads: back to the menu as it was, with its own music.
    engine::logWarning("challenge level " + std::to_string(level) + " has no scene (build index " +
                       std::to_string(index) + " is not in scenes/build.json); staying in the menu");
    // The cover still lies over the menu here, so it has to go before the player can use the menu
    // again.
    gameObject().setActive(false);
    MusicSwitch::cut(e, "GameMusic2", "GameMusic");
}

} // namespace game
