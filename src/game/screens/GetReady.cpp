/*
 * Freezes play for a short countdown by holding the time scale at 0 while counting in unscaled
 * time. Begin arms the hold, OnFrame runs it down and restarts the clock, and Cancel ends it
 * early.
 */
#include "game/screens/GetReady.h"

#include "engine/scene/Engine.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace game {

ENGINE_REGISTER_COMPONENT(GetReady)

void GetReady::describe(engine::TypeBuilder<GetReady>& t) {
    t.field<&GetReady::duration>("duration")
        .field<&GetReady::panel>("panel")
        .field<&GetReady::count>("count")
        .field<&GetReady::holding_>("holding")
        .runtime()
        .field<&GetReady::left_>("secondsLeft")
        .runtime()
        .op<&GetReady::Begin>("Begin")
        .op<&GetReady::Cancel>("Cancel");
}

void GetReady::Begin() {
    holding_ = true;
    left_ = duration;
    engine().time().setTimeScale(0.0f);
    if (panel) panel->setActive(true);
    ShowCount();
}

void GetReady::Cancel() {
    holding_ = false;
    if (panel) panel->setActive(false);
}

void GetReady::OnFrame() {
    if (!holding_) return;
    // Real time: the game's own stands still for as long as this holds.
    left_ -= engine().time().unscaledDeltaTime();
    if (left_ > 0.0f) {
        ShowCount();
        return;
    }
    // Cancel does not touch the time scale, so a countdown that runs out restores it in the next
    // step.
    Cancel();
    engine().time().setTimeScale(1.0f);
}

void GetReady::OnDestroy() {
    // After Cancel the stopped clock belongs to the caller, so only a running hold releases it.
    if (holding_) engine().time().setTimeScale(1.0f);
    holding_ = false;
}

void GetReady::ShowCount() {
    if (!count) return;
    // Three even steps, whatever the length: 3, 2, 1.
    const float step = duration > 0.0f ? duration / 3.0f : 1.0f;
    // With a duration of 1.5 a step is 0.5: 1.5 left shows 3, 0.9 shows 2, 0.3 shows 1. The clamp
    // keeps a zero duration from showing 0.
    const int n = std::clamp(static_cast<int>(std::ceil(left_ / step)), 1, 3);
    count->text = std::to_string(n);
}

} // namespace game
