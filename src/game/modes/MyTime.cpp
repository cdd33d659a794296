#include "game/modes/MyTime.h"

#include "engine/core/Counters.h"
#include "engine/core/DataError.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider2D.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/Assets.h"
#include "engine/scene/Engine.h"
#include "game/audio/AudioManager.h"
#include "game/audio/MusicSwitch.h"
#include "game/gameplay/PlayerMovement.h"
#include "game/state/PrefKeys.h"

#include <string>

namespace game {

float MyTime::timeLeft = 0.0f;

ENGINE_REGISTER_COMPONENT(MyTime)
ENGINE_COUNTER(MyTime, timeLeft)

void MyTime::describe(engine::TypeBuilder<MyTime>& t) {
    t.field<&MyTime::timeLimit>("timeLimit")
        .field<&MyTime::gameStoped>("gameStoped")
        .runtime()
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
    // A vehicle already out (crashed, or gone because the level was won) ended the level its own way:
    // the clock stops where that happened, rather than count down to 0 behind the panel. After its own
    // time-up it runs on below 0, which the HUD no longer shows.
    auto* sprite = player ? player->getComponent<engine::SpriteRenderer>() : nullptr;
    const bool inPlay = sprite && sprite->enabled();
    if (!inPlay && !gameStoped) return;
    timeLeft -= engine().time().deltaTime();
    if (timeLeft >= kTimeUpAt || gameStoped) return;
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
    if (PrefKeys::soundEnabled.get(prefs, 0) == 1)
        engine().haptics().pulse(PlayerMovement::kCrashBuzzSeconds, 1.0f);
    if (auto* audio = engine().findComponent<AudioManager>()) {
        if (PrefKeys::soundEnabled.get(prefs, 0) == 1) audio->Play("CrushSound");
        MusicSwitch::endOfRun(engine());
    }
    gameStoped = true;
}

} // namespace game
