#pragma once

#include "engine/core/Ref.h"
#include "engine/core/Vec3.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

namespace engine {
class Engine;
}

namespace game {

/// The level manager, one per level scene on the object tagged "GameManager": when the scene loads
/// it spawns the chosen vehicle and ball; it also opens the crash panel and leaves the level.
class GameManager final : public engine::Component {
    ENGINE_COMPONENT(GameManager)
public:
    /// Where the vehicle is spawned (world units).
    engine::Vec3 playerStartPosition;
    /// The crash panel, an object with CrushClosingAnimation.
    engine::Ref<engine::GameObject> crushClosingAnim;
    /// The time-up panel.
    engine::Ref<engine::GameObject> timeClosingAnim;
    /// The object tagged "TimeText" with the level clock.
    engine::Ref<engine::GameObject> timeText;
    /// After the spawn: the vehicle template that was copied.
    engine::Ref<engine::GameObject> player;
    /// After the spawn: the ball template that was copied.
    engine::Ref<engine::GameObject> circle;

    /// Spawns the vehicle and the ball. A missing template stops the level with a DataError.
    void OnCreate() override;

    /// Writes the crash panel's score and shows the panel.
    void GameOver();
    /// After a rewarded video: puts the vehicle back at the start heading up, visible and collidable,
    /// the ball below it, hides the end-of-run panels, plays the level music again, gives a challenge
    /// level's clock its whole time limit back and, where the scene has one, starts the "Get ready"
    /// hold (GetReady) before play goes on.
    void ContinueMainLevel();
    /// Loads the running level again, switching from the menu music to the level music.
    void RestartScene();
    /// Loads the level after the one just played (see loadLevelToPlayNext), with a music switch to the
    /// level music.
    void LoadNextLevel();
    /// Goes back to the main menu (build index 0).
    void LoadFirstScene();

    /// The ball's scale for a bought size ("circleSize", 10 to 400): size / 40 + 2, so 2.25 at the first
    /// size (10), 3 at 40, 12 at 400: every step of 10 adds a quarter.
    static float ballScale(int circleSize);

    /// Asks for the scene of the challenge level after the running one (build index + 1; level 40 is
    /// followed by itself), or, outside the ladder's scenes, of the level stored under "level"; while
    /// that scene does not exist, a warning and the running scene again.
    static void loadLevelToPlayNext(engine::Engine& e);
    /// Asks for the running scene again (by build index, or by name outside the build list).
    static void reloadRunningScene(engine::Engine& e);
};

} // namespace game
