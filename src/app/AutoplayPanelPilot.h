#pragma once

#include <string_view>

namespace engine {
class Engine;
}

namespace app {

class AutoplayCourse;

/// Presses the buttons of the panel that ends a run, a moment after it shows: after a crash or a
/// time-up the continue every other time (when continues are taken; its rewarded ad plays when one is
/// ready) and the restart when no continue comes or none is tried; after a won challenge level the
/// next level. It presses them as their own click does, not through the pointer.
class AutoplayPanelPilot {
public:
    /// `takesContinues` false: after a crash it always restarts and never asks for the rewarded video.
    explicit AutoplayPanelPilot(bool takesContinues) : takesContinues_(takesContinues) {}

    /// Forgets the panel: a new scene.
    void sceneLoaded();
    /// A frame with the run ended (`course` sees the vehicle hidden).
    void afterRun(engine::Engine& engine, AutoplayCourse& course);
    /// A frame on the road: back after a continue, the next crash is a new one.
    void backOnTheRoad();

    /// Crashes seen so far.
    int crashes() const { return crashes_; }
    /// Restart buttons pressed so far.
    int restarts() const { return restarts_; }
    /// Continue buttons pressed so far.
    int continues() const { return continues_; }
    /// Challenge levels won so far.
    int levelsWon() const { return levelsWon_; }

private:
    /// After a crash or a time-up: the continue on `panel` every other time, else its restart.
    void afterCrash(engine::Engine& engine, AutoplayCourse& course, std::string_view panel);
    /// After a challenge level's end: the next level once won, else as after a crash (the crash or the
    /// time-up panel).
    void afterLevel(engine::Engine& engine, AutoplayCourse& course);

    bool takesContinues_;
    /// When the run ended (real seconds), or below 0 while it goes on.
    double crashTime_ = -1.0;
    bool restartPressed_ = false;
    /// When the continue button was pressed for this crash (game seconds), or below 0.
    double continueTime_ = -1.0;
    bool nextPressed_ = false;
    int crashes_ = 0;
    int restarts_ = 0;
    int continues_ = 0;
    int levelsWon_ = 0;
};

} // namespace app
