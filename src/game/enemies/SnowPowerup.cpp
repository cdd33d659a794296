/*
 * Handles the snow pick-up in a single contact. The vehicle's touch plays a sound, then walks the
 * wave controller's list of chasers, stopping and tinting each live one. The stored flag raised at
 * start is lowered again just before the object is destroyed, so no timer or later step is
 * involved.
 */
#include "game/enemies/SnowPowerup.h"

#include "engine/physics/Collider2D.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/Engine.h"
#include "game/audio/AudioManager.h"
#include "game/enemies/EnemyRed.h"
#include "game/modes/EnemyWaveController.h"
#include "game/state/PrefKeys.h"
#include "game/state/Settings.h"

namespace game {

ENGINE_REGISTER_COMPONENT(SnowPowerup)

void SnowPowerup::describe(engine::TypeBuilder<SnowPowerup>& t) {
    t.field<&SnowPowerup::darkBlueColor>("darkBlueColor")
        .runtime()
        .field<&SnowPowerup::lightBlueColor>("lightBlueColor")
        .runtime();
}

void SnowPowerup::OnStart() {
    PrefKeys::snowPowerupExists.set(engine().prefs(), 1);
}

void SnowPowerup::OnContactBegin(engine::Collider2D& other) {
    if (!other.gameObject().compareTag("Player")) return;
    engine::Prefs& prefs = engine().prefs();
    if (PrefKeys::soundEnabled.get(prefs, 1) == 1)
        if (auto* audio = engine().findComponent<AudioManager>()) audio->PlayWithPitch("ButtonSound", 2.0f);

    engine::GameObject* holder = engine().findWithTag("Enemy");
    // With no wave controller the freeze is skipped, but the power-up is still used up.
    if (auto* waves = holder ? holder->getComponent<EnemyWaveController>() : nullptr) {
        for (const auto& chaser : waves->redEnemies) {
            // While the arena grows after a cleared wave the list still names the chasers destroyed at
            // the clearing; those read as empty and are passed over.
            if (!chaser) continue;
            // EnemyRed rebuilds its velocity from speed at every physics step, so zero halts it
            // from its next step on, and nothing here gives the speed back.
            if (auto* red = chaser->getComponent<EnemyRed>()) red->speed = 0.0f;
            bool light = Settings::lightTheme(prefs);
            if (auto* sprite = chaser->getComponent<engine::SpriteRenderer>())
                sprite->color = light ? darkBlueColor : lightBlueColor;
        }
    }
    PrefKeys::snowPowerupExists.set(prefs, 0);
    engine().destroy(&gameObject());
}

} // namespace game
