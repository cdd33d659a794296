#pragma once

#include "engine/core/Ref.h"
#include "engine/core/Vec2.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Template.h"
#include "game/enemies/EnemyCreaterInCircle.h"

#include <vector>

namespace game {

/// Runs a challenge level: scatters the level's enemies over its areas when the scene starts and, on
/// the frame the last one is smashed, pays the level's coin bonus once, takes the vehicle off in an
/// effect, opens the level-won panel and moves the stored level on to the one after it (up to 40).
class EnemyController final : public engine::Component {
    ENGINE_COMPONENT(EnemyController)
public:
    /// The enemy to scatter.
    engine::Template enemyPrefab;
    /// Enemies smashed in the current challenge level; process-wide, kept across scene loads, raised by
    /// every smash and reset when a level starts. Only ever grows by 1 from 0, so it compares exactly.
    static float enemiesKilled;
    /// The vehicle; looked up (tag "Player") when the level starts.
    engine::Ref<engine::GameObject> player;
    /// The effect left where the vehicle vanishes when the level is won.
    engine::Template crushParticles;
    /// The level-won panel, inactive until the level is won.
    engine::Ref<engine::GameObject> levelWonClosingAnimation;
    /// The level's areas, filled in this order; each gives centre, radius and enemy count.
    std::vector<EnemyCreaterInCircle> circleAreas;
    /// The most enemies scene data may give a level over all its areas: the shipped levels have at
    /// most 110 and an endless wave at most 500; a million took the load with it.
    static constexpr int kMaxEnemies = 5000;

    void OnStart() override;
    void OnFrame() override;

    /// A continue in a challenge level brings back the vehicle and the clock only: the enemies stay as
    /// they are, so this does nothing.
    void ContinueMainLevel();

    /// The last level of the ladder: winning it leaves the stored level where it is.
    static constexpr int kLastLevel = 40;

    /// The ladder level this scene is: level N is the scene with build index N + 1, so 1 to 40, or 0
    /// for a scene outside the ladder's build indices (a test's own scene).
    int sceneLevel() const;
    /// The same for the running scene of `engine`.
    static int levelOfRunningScene(const engine::Engine& engine);
    /// The build index of ladder level `level`'s scene: level + 1 (held at INT_MAX), whether or not
    /// there is such a scene.
    static int sceneIndexOfLevel(int level);
    /// Whether `engine`'s build list holds a ladder scene at build index `index` (2 and up).
    static bool hasLevelScene(engine::Engine& engine, int index);

private:
    /// Pays the level's 500 coins unless this start of the level has paid them already.
    void PayBonus();
    /// The vehicle vanishes, the level-won sound and music play, the panel opens, the level moves on.
    void WinLevel();

    /// Total enemies of the level (the sum over the areas).
    int numberOfEnemies = 0;
    /// The point of the enemy being created; afterwards the last area's last point.
    engine::Vec2 enemyPosition;
};

} // namespace game
