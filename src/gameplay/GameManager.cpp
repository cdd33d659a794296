#include "gameplay/GameManager.h"

#include "audio/AudioManager.h"
#include "gameplay/Rope.h"
#include "platform/Assets.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Prefs.h"
#include "screens/CrushClosingAnimation.h"
#include "state/Catalogue.h"

ENGINE_REGISTER_COMPONENT(GameManager)

void GameManager::describe(engine::TypeBuilder<GameManager>& t) {
    t.field<&GameManager::playerStartPosition>("playerStartPosition")
        .field<&GameManager::crushClosingAnim>("crushClosingAnim")
        .field<&GameManager::timeClosingAnim>("timeClosingAnim")
        .field<&GameManager::timeText>("timeText")
        .field<&GameManager::player>("player")
        .field<&GameManager::circle>("circle")
        .op<&GameManager::GameOver>("GameOver")
        .op<&GameManager::RestartScene>("RestartScene")
        .op<&GameManager::LoadFirstScene>("LoadFirstScene");
}

void GameManager::OnCreate() {
    engine::Prefs& prefs = engine().prefs();

    std::string vehicle = prefs.getString("selectedVehicle", "Tank");
    if (!Catalogue::isVehicle(vehicle)) {
        // A stored name is also a path: never hand the asset store something that is not ours.
        engine::logWarning("selectedVehicle holds \"" + vehicle + "\", which is no vehicle; spawning Tank");
        vehicle = "Tank";
    }
    engine::GameObject* vehicleTemplate = engine().assets().loadTemplate("player/" + vehicle);
    player = vehicleTemplate;
    // Written on the shared template so the copy carries it; every spawn writes it again.
    if (auto* rope = vehicleTemplate->getComponent<Rope>())
        rope->segmentLength = prefs.getInt("circleSize", 10) / 20 + 14;
    vehicleTemplate->setPosition(playerStartPosition);
    engine().instantiate(*vehicleTemplate);

    std::string ball = prefs.getString("selectedCircle", "Orange");
    if (!Catalogue::isBall(ball)) {
        engine::logWarning("selectedCircle holds \"" + ball + "\", which is no ball; spawning Orange");
        ball = "Orange";
    }
    engine::GameObject* ballTemplate = engine().assets().loadTemplate("circle/" + ball);
    circle = ballTemplate;
    // Whole steps of 40: the size divides before it becomes a scale.
    float scale = static_cast<float>(prefs.getInt("circleSize", 10) / 40) + 2.0f;
    ballTemplate->setLocalScale({scale, scale, 1.0f});
    engine().instantiate(*ballTemplate);
}

void GameManager::GameOver() {
    if (!crushClosingAnim) {
        engine::logWarning("GameManager on " + gameObject().path() + " has no crushClosingAnim to show");
        return;
    }
    if (auto* panel = crushClosingAnim->getComponent<CrushClosingAnimation>()) panel->ShowScore();
    crushClosingAnim->setActive(true);
}

void GameManager::RestartScene() {
    int index = engine().sceneBuildIndex();
    if (index >= 0)
        engine().loadScene(index);
    else
        engine().loadScene(engine().sceneName());
    // The load happens after this frame; the manager outlives it, so the music can change now.
    if (engine().prefs().getInt("MusicEnabled", 1) == 1)
        if (auto* audio = engine().findComponent<AudioManager>()) {
            audio->Pause("GameMusic");
            audio->Play("GameMusic2");
        }
}

void GameManager::LoadFirstScene() {
    engine().loadScene(0);
}
