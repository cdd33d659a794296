#pragma once

#include "engine/core/Ref.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Text.h"

namespace game {

/// The short hold before play goes on after a return (a continue, a resume from the pause): a "Get
/// ready" panel counts down from 3 over `duration` seconds of real time, and meanwhile the game's time
/// stands still (a time scale of 0), so nothing moves until the player is back on the controls. It sits
/// on an object that stays active; its panel shows only while it holds. A pause during the hold ends
/// it, and the resume after starts it again.
class GetReady final : public engine::Component {
    ENGINE_COMPONENT(GetReady)
public:
    /// Seconds the hold lasts.
    float duration = 1.5f;
    /// The panel shown while holding, authored inactive.
    engine::Ref<engine::GameObject> panel;
    /// The countdown's label: 3, 2, 1.
    engine::Ref<engine::Text> count;

    /// Stops the game's time and shows the countdown from its start.
    void Begin();
    /// Hides the countdown and leaves the time scale to the caller (the pause holds it at 0).
    void Cancel();
    /// Whether the countdown runs.
    bool holding() const { return holding_; }

    void OnFrame() override;
    /// A scene left during the hold must not take a stopped clock with it.
    void OnDestroy() override;

private:
    void ShowCount();

    bool holding_ = false;
    float left_ = 0.0f;
};

} // namespace game
