#pragma once

#include "engine/core/Ref.h"
#include "engine/core/Vec2.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Template.h"
#include "game/enemies/EnemyCreaterInCircle.h"

#include <vector>

namespace game {

/// Runs the endless arena ("Level Main", on the object tagged "Enemy"): fills a disc around (0, 1)
/// with a wave of enemies, rings it with one chaser per wave number, and once the wave is smashed
/// grows the arena and starts a 1.45 times larger wave that may bring power-ups.
class EnemyWaveController final : public engine::Component {
    ENGINE_COMPONENT(EnemyWaveController)
public:
    /// The current wave, 1 for the first.
    int waveNumber = 0;
    /// Size of the current wave; the scene value is the first wave's size, 1 to 500.
    int lastNumberOfEnemies = 0;
    /// Radius of the first wave's disc (world units); later discs are this times the target scale.
    float startRadius = 0.0f;
    /// How much the arena's target scale grows per cleared wave.
    float increaseRate = 0.0f;
    /// How fast the arena's scale grows towards its target (scale units per second).
    float increaseSpeed = 0.0f;
    engine::Template enemyPrefab;
    engine::Template redEnemyPrefab;
    /// Enemies smashed in the current wave; process-wide, raised by every smash.
    static int enemiesKilled;
    /// The run's score: enemies smashed since the arena started; process-wide.
    static int highScore;
    /// The arena object whose scale grows between waves.
    engine::Ref<engine::GameObject> circleBackground;
    /// True once the clearing of the current wave has been handled.
    bool sizeIncreased = false;
    /// The chasers of the current wave, one per wave number; destroyed ones read as empty.
    std::vector<engine::Ref<engine::GameObject>> redEnemies;
    /// The angle last drawn for a chaser (radians).
    float angle = 0.0f;
    engine::Template enlargePowerupPrefab;
    engine::Template snowPowerupPrefab;
    /// The wave-size cap, tested on the previous wave's size; 500 from the arena start.
    int maximumNumberOfEnemies = 0;
    /// The spawn disc: centre, radius, count and the current wave's points.
    EnemyCreaterInCircle circleArea;

    void OnStart() override;
    void OnFrame() override;

    /// Grows the arena towards its target scale and, once there, starts the next wave.
    void IncreaseSize();
    /// After a rewarded continue: replaces every smashed enemy of the wave and every chaser.
    void ContinueMainLevel();

private:
    /// One enemy at each point of circleArea.enemyPositions, as children of this object.
    void CreateWaveEnemies();
    /// A chaser on the ring outside the disc, centred on the world origin, turned by a random whole
    /// number of degrees or not at all; null without a template. `clearAhead`: where the vehicle has
    /// just been put at its start (the arena's start, a continue), a point in its way ahead is taken
    /// through the origin to the far side of the ring (ClearOfTheStart).
    engine::GameObject* PlaceChaser(bool randomRotation, bool clearAhead);
    /// A fresh set of waveNumber chasers with random speeds and turn rates.
    void CreateRandomChasers(bool clearAhead);
    /// `at`, or its mirror through the origin when `at` lies within 6 units of the stretch the vehicle
    /// drives straight on in its first 3 seconds.
    engine::Vec2 ClearOfTheStart(engine::Vec2 at) const;
    void DestroyChasers();
    engine::GameObject* Spawn(const engine::Template& tmpl, engine::Vec2 at, float rotation,
                              engine::GameObject* parent);
    void PlaySound(const char* name, float pitch);

    /// Enemies in the current wave; the wave is cleared when enemiesKilled equals it.
    int numberOfEnemies = 0;
    /// The point of the enemy being created; afterwards the wave's last point.
    engine::Vec2 enemyPosition;
    /// The arena's target x scale.
    float newCircleBackgrounSize = 1.0f;
};

} // namespace game
