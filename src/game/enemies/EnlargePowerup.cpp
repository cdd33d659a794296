/*
 * Runs the ball enlargement from pick-up to end. A contact with the vehicle records the ball's
 * scale, a target and the start time, then hides the object and turns off its circle collider.
 * From then on the frame update grows the ball and, once stayTime has passed, shrinks it, clears
 * the stored flag and destroys the object. The start time doubles as the collected mark, so zero
 * means still waiting.
 */
#include "game/enemies/EnlargePowerup.h"

#include "engine/core/Log.h"
#include "engine/physics/CircleCollider2D.h"
#include "engine/physics/Collider2D.h"
#include "engine/prefs/Prefs.h"
#include "engine/scene/Engine.h"
#include "game/audio/AudioManager.h"
#include "game/state/PrefKeys.h"

#include "engine/render/SpriteRenderer.h"
#include "game/state/SavedValues.h"
#include <string>

namespace game {

ENGINE_REGISTER_COMPONENT(EnlargePowerup)

void EnlargePowerup::describe(engine::TypeBuilder<EnlargePowerup>& t) {
    t.field<&EnlargePowerup::circle>("circle")
        .runtime()
        .field<&EnlargePowerup::startTime>("startTime")
        .runtime()
        .field<&EnlargePowerup::increaseRate>("increaseRate")
        .field<&EnlargePowerup::stayTime>("stayTime")
        .field<&EnlargePowerup::increaseSpeed>("increaseSpeed")
        .field<&EnlargePowerup::targetSize>("targetSize")
        .runtime()
        .field<&EnlargePowerup::originalSize>("originalSize")
        .runtime();
}

// Bigger balls gain less: with increaseRate 0.5 a stored size of 100 gives 1.5 - 0.25 = 1.25, so a
// scale of 2 gets a target of 2.5.
float EnlargePowerup::Factor() const {
    float s = static_cast<float>(SavedValues::ballSize(engine().prefs()));
    return (increaseRate + 1.0f) + s / -400.0f;
}

void EnlargePowerup::OnStart() {
    startTime = 0.0f;
    PrefKeys::enlargePowerupExists.set(engine().prefs(), 1);
}

void EnlargePowerup::OnContactBegin(engine::Collider2D& other) {
    // The collider is switched off below, but a vehicle with several colliders can still report more
    // than one begin in the same step; only the first counts.
    if (startTime > 0.0f || !other.gameObject().compareTag("Player")) return;
    if (PrefKeys::soundEnabled.get(engine().prefs(), 1) == 1) PlaySound("ButtonSound", 2.0f);

    circle = engine().findWithTag("Circle");
    // Leaving here keeps startTime at 0 and the sprite and collider untouched, so a later contact
    // can still collect it.
    if (!circle) {
        engine::logWarning("enlarge power-up collected with no ball (tag \"Circle\") in the scene; it stays");
        return;
    }
    originalSize = circle->localScale().x;
    targetSize = originalSize * Factor();
    startTime = engine().time().time();
    // The object itself stays until the effect ends: it is what times the effect.
    if (auto* sprite = gameObject().getComponent<engine::SpriteRenderer>()) sprite->setEnabled(false);
    if (auto* collider = gameObject().getComponent<engine::CircleCollider2D>()) collider->setEnabled(false);
}

void EnlargePowerup::OnFrame() {
    // Both sizes are 0 before the pick-up, so nothing grows until then. Reading the scale back
    // into originalSize is what ends the growth; a factor of 1 or less never starts it.
    if (originalSize < targetSize && circle) {
        float grow = engine().time().deltaTime() * increaseSpeed;
        engine::Vec3 s = circle->localScale();
        circle->setLocalScale({s.x + grow, s.y + grow, s.z});
        originalSize = circle->localScale().x;
    }
    if (startTime > 0.0f && engine().time().time() - startTime > stayTime) {
        float f = Factor();
        // Dividing by zero or a negative factor would break or mirror the scale. The flag and the
        // object are cleared in every case, even with the ball gone.
        if (circle && f > 0.0f) {
            circle->setLocalScale(circle->localScale() / f);
        } else if (circle) {
            engine::logWarning(
                "enlarge power-up: factor " + std::to_string(f) +
                " is not positive (increaseRate too small for the ball size); the ball keeps its size");
        }
        PrefKeys::enlargePowerupExists.set(engine().prefs(), 0);
        engine().destroy(&gameObject());
    }
}

void EnlargePowerup::PlaySound(const char* name, float pitch) {
    if (auto* audio = engine().findComponent<AudioManager>()) audio->PlayWithPitch(name, pitch);
}

} // namespace game
