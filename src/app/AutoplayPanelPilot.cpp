#include "app/AutoplayPanelPilot.h"

#include "app/AutoplayCourse.h"
#include "engine/replay/ReplayService.h"
#include "engine/scene/Engine.h"
#include "engine/ui/Button.h"

#include <string>

namespace app {

namespace {

/// How long the panel is looked at before its button is pressed (real seconds).
constexpr float kRestartDelay = 1.2f;
/// How long a pressed continue is given to bring the vehicle back before restarting (game seconds).
constexpr float kContinueWait = 2.0f;

/// What a finger on the button does. False when the button is not there to be pressed.
bool press(engine::Engine& engine, std::string_view path) {
    engine::GameObject* object = engine.findByPath(path);
    auto* button = object ? object->getComponent<engine::Button>() : nullptr;
    if (!button || !button->interactable || !button->enabled() || !object->activeInHierarchy()) return false;
    // It reaches the game beside the input, so the recording keeps it with the frame.
    if (auto* replays = engine.system<engine::ReplayService>()) replays->noteClick(*object);
    button->Click();
    return true;
}

} // namespace

void AutoplayPanelPilot::sceneLoaded() {
    crashTime_ = -1.0;
    restartPressed_ = false;
    continueTime_ = -1.0;
    nextPressed_ = false;
}

void AutoplayPanelPilot::backOnTheRoad() {
    crashTime_ = -1.0;
    continueTime_ = -1.0;
}

void AutoplayPanelPilot::afterRun(engine::Engine& engine, AutoplayCourse& course) {
    if (course.challenge())
        afterLevel(engine, course);
    else
        afterCrash(engine, course, "/Canvas/CrashPanel");
}

void AutoplayPanelPilot::afterCrash(engine::Engine& engine, AutoplayCourse& course, std::string_view panel) {
    const double now = engine.time().preciseUnscaledTime();
    if (crashTime_ < 0.0) {
        crashTime_ = now;
        ++crashes_;
        course.forgetPlan();
    }
    if (restartPressed_ || now - crashTime_ < kRestartDelay) return;
    // Every other crash tries the continue. Game frames stand still while its ad plays, so the wait
    // below only runs out when no ad came or it was given up.
    std::string at(panel);
    if (takesContinues_ && crashes_ % 2 == 1 && continueTime_ < 0.0 && press(engine, at + "/Continue")) {
        continueTime_ = now;
        ++continues_;
        return;
    }
    if (continueTime_ >= 0.0 && now - continueTime_ < kContinueWait) return;
    if (press(engine, at + "/Restart")) {
        restartPressed_ = true;
        ++restarts_;
    }
}

void AutoplayPanelPilot::afterLevel(engine::Engine& engine, AutoplayCourse& course) {
    engine::GameObject* won = engine.findByPath("/Canvas/LevelWonPanel");
    if (!won || !won->activeInHierarchy()) {
        // Out of time or crashed: the panel that shows has the same buttons.
        afterCrash(engine, course,
                   engine.findWithTag("TimeClosingAnim") ? "/Canvas/TimePanel" : "/Canvas/CrashPanel");
        return;
    }
    const double now = engine.time().preciseUnscaledTime();
    if (crashTime_ < 0.0) {
        crashTime_ = now;
        ++levelsWon_;
    }
    if (!nextPressed_ && now - crashTime_ >= kRestartDelay && press(engine, "/Canvas/LevelWonPanel/Next"))
        nextPressed_ = true;
}

} // namespace app
