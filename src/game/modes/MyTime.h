#pragma once

#include "engine/core/Ref.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

namespace game {

/// The challenge level's clock, on the object tagged "TimeText": counts the level's time down every
/// frame while the vehicle is in play and, with less than half a second left, takes the vehicle out as
/// a crash does and opens the time-up panel. Behind the crash or level-won panel it stands where the
/// run ended. A rewarded continue winds it back to the full limit.
class MyTime final : public engine::Component {
    ENGINE_COMPONENT(MyTime)
public:
    /// The level's time limit (seconds).
    float timeLimit = 0.0f;
    /// Seconds left in the current challenge level; process-wide, kept across scene loads, read by the
    /// HUD. Keeps falling below 0 after the time is up; stands still once a crash or a won level has
    /// taken the vehicle out.
    static float timeLeft;
    /// True once the time has run out; a continue clears it.
    bool gameStoped = false;
    /// The vehicle; looked up (tag "Player") when the level starts.
    engine::Ref<engine::GameObject> player;
    /// The time-up panel, inactive until the time runs out.
    engine::Ref<engine::GameObject> timeClosingAnimation;
    /// The ball; looked up (tag "Circle") when the level starts.
    engine::Ref<engine::GameObject> circle;

    void OnStart() override;
    void OnFrame() override;

    /// Sets the time left (seconds) and nothing else.
    void setTimeLeft(float timeLimit);

    /// The time counts as up below this many seconds left, not at 0.
    static constexpr float kTimeUpAt = 0.5f;

private:
    /// The vehicle goes out in the crash effect, the panel opens, the crash sound and the music play.
    void TimeUp();
};

} // namespace game
