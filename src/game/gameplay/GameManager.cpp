#include "game/gameplay/GameManager.h"

#include "engine/core/Log.h"
#include "engine/physics/Collider2D.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/Assets.h"
#include "engine/scene/Engine.h"
#include "game/audio/AudioManager.h"
#include "game/audio/MusicSwitch.h"
#include "game/gameplay/Rope.h"
#include "game/modes/EnemyController.h"
#include "game/modes/MyTime.h"
#include "game/screens/CrushClosingAnimation.h"
#include "game/screens/GetReady.h"
#include "game/state/Catalogue.h"
#include "game/state/PrefKeys.h"
#include "game/state/SavedValues.h"

#include <algorithm>

namespace game {

ENGINE_REGISTER_COMPONENT(GameManager)

void GameManager::describe(engine::TypeBuilder<GameManager>& t) {
    t.field<&GameManager::playerStartPosition>("playerStartPosition")
        .field<&GameManager::crushClosingAnim>("crushClosingAnim")
        .field<&GameManager::timeClosingAnim>("timeClosingAnim")
        .field<&GameManager::timeText>("timeText")
        .field<&GameManager::player>("player")
        .field<&GameManager::circle>("circle")
        .op<&GameManager::GameOver>("GameOver")
        .op<&GameManager::ContinueMainLevel>("ContinueMainLevel")
        .op<&GameManager::RestartScene>("RestartScene")
        .op<&GameManager::LoadNextLevel>("LoadNextLevel")
        .op<&GameManager::LoadFirstScene>("LoadFirstScene");
}

namespace {
/// A stored value as a message can show it: a damaged store may hold megabytes.
std::string shortened(const std::string& value) {
    return value.size() <= 40 ? value
                              : value.substr(0, 40) + "... (" + std::to_string(value.size()) + " bytes)";
}
/// The bought ball size, held to what the store sells (10 to 400): a save edited or damaged to two
/// billion would make a rope of a hundred million points, and the game would never draw a frame.
int ballSize(engine::Prefs& prefs) {
    const int size = PrefKeys::circleSize.get(prefs);
    const int held = SavedValues::heldBallSize(size);
    if (held != size)
        engine::logWarning("circleSize holds " + std::to_string(size) +
                           ", outside the sizes the store sells (10 to 400); using " + std::to_string(held));
    return held;
}

} // namespace

void GameManager::OnCreate() {
    engine::Prefs& prefs = engine().prefs();
    const int size = ballSize(prefs);

    std::string vehicle = PrefKeys::selectedVehicle.get(prefs);
    if (!Catalogue::isVehicle(vehicle)) {
        // A stored name is also a path: never hand the asset store something that is not ours.
        engine::logWarning("selectedVehicle holds \"" + shortened(vehicle) +
                           "\", which is no vehicle; spawning Tank");
        vehicle = "Tank";
    }
    engine::GameObject* vehicleTemplate = engine().assets().loadTemplate("player/" + vehicle);
    player = vehicleTemplate;
    // Written on the shared template so the copy carries it; every spawn writes it again.
    if (auto* rope = vehicleTemplate->getComponent<Rope>()) rope->segmentLength = size / 20 + 14;
    vehicleTemplate->setPosition(playerStartPosition);
    engine().instantiate(*vehicleTemplate);

    std::string ball = PrefKeys::selectedCircle.get(prefs);
    if (!Catalogue::isBall(ball)) {
        engine::logWarning("selectedCircle holds \"" + shortened(ball) +
                           "\", which is no ball; spawning Orange");
        ball = "Orange";
    }
    engine::GameObject* ballTemplate = engine().assets().loadTemplate("circle/" + ball);
    circle = ballTemplate;
    const float scale = ballScale(size);
    ballTemplate->setLocalScale({scale, scale, 1.0f});
    engine().instantiate(*ballTemplate);
}

float GameManager::ballScale(int circleSize) {
    // Not in whole steps of 40: with a truncating division the first purchases (20, 30) would draw the
    // ball they replace, and a player would pay for nothing to see.
    return static_cast<float>(circleSize) / 40.0f + 2.0f;
}

void GameManager::GameOver() {
    if (!crushClosingAnim) {
        engine::logWarning("GameManager on " + gameObject().path() + " has no crushClosingAnim to show");
        return;
    }
    if (auto* panel = crushClosingAnim->getComponent<CrushClosingAnimation>()) panel->ShowScore();
    crushClosingAnim->setActive(true);
}

void GameManager::ContinueMainLevel() {
    player = engine().findWithTag("Player");
    circle = engine().findWithTag("Circle");
    if (!player || !circle) {
        engine::logWarning("GameManager on " + gameObject().path() +
                           ": no live vehicle and ball (tags \"Player\", \"Circle\") to continue with");
        return;
    }
    player->setPosition(playerStartPosition);
    circle->setPosition(playerStartPosition - engine::Vec3{0.0f, 5.0f, 0.0f});
    // Heading 0 is straight up the screen.
    player->setRotation(0.0f);
    if (auto* sprite = player->getComponent<engine::SpriteRenderer>()) sprite->setEnabled(true);
    // Only the first collider of each: any further one keeps what it was.
    if (auto* collider = player->getComponent<engine::Collider2D>()) collider->setEnabled(true);
    if (auto* collider = circle->getComponent<engine::Collider2D>()) collider->setEnabled(true);

    if (auto* audio = MusicSwitch::player(engine())) audio->Play("GameMusic2");

    timeClosingAnim = engine().findWithTag("TimeClosingAnim");
    if (timeClosingAnim) timeClosingAnim->setActive(false);
    if (crushClosingAnim) crushClosingAnim->setActive(false);
    // The whole limit again, not the time that was left: a continue is a fresh try at the same enemies.
    timeText = engine().findWithTag("TimeText");
    if (timeText)
        if (auto* clock = timeText->getComponent<MyTime>()) {
            clock->setTimeLeft(clock->timeLimit);
            clock->gameStoped = false;
        }
    // Back at the start with whatever crashed it still about: nothing moves until the player has had a
    // moment to take the controls again.
    if (auto* ready = engine().findComponent<GetReady>()) ready->Begin();
}

void GameManager::RestartScene() {
    reloadRunningScene(engine());
    // The load happens after this frame; the manager outlives it, so the music can change now.
    MusicSwitch::cut(engine(), "GameMusic", "GameMusic2");
}

void GameManager::LoadNextLevel() {
    loadLevelToPlayNext(engine());
    MusicSwitch::toNextLevel(engine());
}

void GameManager::LoadFirstScene() {
    engine().loadScene(0);
}

void GameManager::reloadRunningScene(engine::Engine& e) {
    int index = e.sceneBuildIndex();
    if (index >= 0)
        e.loadScene(index);
    else
        e.loadScene(e.sceneName());
}

void GameManager::loadLevelToPlayNext(engine::Engine& e) {
    // The level after the one just played, which is not always the furthest reached (the stored one):
    // an earlier level played again is followed by its own next one. After the last, the last again.
    // Outside the ladder's scenes, the stored level.
    const int played = EnemyController::levelOfRunningScene(e);
    int level =
        played > 0 ? std::min(played + 1, EnemyController::kLastLevel) : PrefKeys::level.get(e.prefs());
    int index = EnemyController::sceneIndexOfLevel(level);
    if (EnemyController::hasLevelScene(e, index)) {
        e.loadScene(index);
        return;
    }
    engine::logWarning("no scene for challenge level " + std::to_string(level) + " (build index " +
                       std::to_string(index) + ") in scenes/build.json yet; playing this scene again");
    reloadRunningScene(e);
}

} // namespace game
