#include "game/enemies/MyTime.h"

#include "engine/core/Counters.h"
#include "engine/core/DataError.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider2D.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/Assets.h"
#include "engine/scene/Engine.h"
#include "game/audio/AudioManager.h"
#include "game/gameplay/PlayerMovement.h"

#include <string>

namespace game {

float MyTime::timeLeft = 0.0f;

ENGINE_REGISTER_COMPONENT(MyTime)
ENGINE_COUNTER(MyTime, timeLeft)

void MyTime::describe(engine::TypeBuilder<MyTime>& t) {
    t.field<&MyTime::timeLimit>("timeLimit")
        .field<&MyTime::gameStoped>("gameStoped")
        .field<&MyTime::player>("player")
        .field<&MyTime::timeClosingAnimation>("timeClosingAnimation")
        .field<&MyTime::circle>("circle");
}

void MyTime::OnStart() {
    player = engine().findWithTag("Player");
    circle = engine().findWithTag("Circle");
    timeLeft = timeLimit;
}

void MyTime::setTimeLeft(float limit) {
    timeLeft = limit;
}

void MyTime::OnFrame() {
    // Every frame, also once the time is up: the HUD stops showing it when it falls below 0.
    timeLeft -= engine().time().deltaTime();
    if (timeLeft >= kTimeUpAt || gameStoped) return;
    // A vehicle already out (crashed, or gone because the level was won) ends the level its own way.
    auto* sprite = player ? player->getComponent<engine::SpriteRenderer>() : nullptr;
    if (!sprite || !sprite->enabled()) return;
    TimeUp();
}

void MyTime::TimeUp() {
    try {
        engine().instantiate(*engine().assets().loadTemplate("particles/Crush Particle"), player->position(),
                             0.0f);
    } catch (const engine::DataError& e) {
        // The effect is only looks; the level still has to end properly.
        engine::logWarning(std::string("time-up effect left out: ") + e.what());
    }
    player->getComponent<engine::SpriteRenderer>()->setEnabled(false);
    // The first collider of each only, as the continue turns back on.
    if (auto* collider = player->getComponent<engine::Collider2D>()) collider->setEnabled(false);
    if (circle)
        if (auto* collider = circle->getComponent<engine::Collider2D>()) collider->setEnabled(false);
    if (timeClosingAnimation) timeClosingAnimation->setActive(true);

    engine::Prefs& prefs = engine().prefs();
    // The vehicle blows up as in a crash, and is felt as one (see PlayerMovement).
    if (prefs.getInt("SoundEnabled", 0) == 1)
        engine().haptics().pulse(PlayerMovement::kCrashBuzzSeconds, 1.0f);
    if (auto* audio = engine().findComponent<AudioManager>()) {
        if (prefs.getInt("SoundEnabled", 0) == 1) audio->Play("CrushSound");
        if (prefs.getInt("MusicEnabled", 1) == 1) {
            audio->PauseWithFadeOut("GameMusic2", 2.0f);
            audio->PlayWithFadeIn("GameMusic", 5.0f);
        }
    }
    gameStoped = true;
}

} // namespace game
