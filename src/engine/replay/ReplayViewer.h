#pragma once

#include "engine/core/Ref.h"
#include "engine/core/Vec2.h"

#include <string>

namespace engine {

class Engine;
class GameObject;
class Input;
class RectLayout;
class Text;

/// The controls over a replay being watched: a strip along the bottom of the screen with a back
/// button, the bar of the run (tap it to go to that moment) with the time, and the speed (1x, 2x, 4x).
/// A canvas of plain user-interface objects ("/ReplayViewer", kept across scene loads, drawn above the
/// game), none of which catches the pointer: the replayed input goes to the game beneath exactly as it
/// did in the run, and the player's own pointer and keys reach these controls through handle(), before
/// the replay's input takes their place.
class ReplayViewer {
public:
    /// Canvas order: above the game's canvases, below the ad overlay's.
    static constexpr int kSortingOrder = 29000;

    explicit ReplayViewer(Engine& engine);
    /// Hides the strip at once and destroys it at the end of the frame.
    ~ReplayViewer();
    ReplayViewer(const ReplayViewer&) = delete;
    ReplayViewer& operator=(const ReplayViewer&) = delete;

    struct Command {
        enum class Kind { None, Back, Speed, Seek } kind = Kind::None;
        /// Seek: where in the run (0 its start, 1 its end).
        float at = 0.0f;
    };
    /// What the player asked for with the pointer (released on a control) or the keys (Escape or the
    /// gamepad's B: back; Right: ten seconds on; Space: speed) in this frame.
    Command handle(const Input& real, double seconds, double total);
    /// Shows where the replay is (seconds of `total`), its speed, and whether it is going fast to a
    /// moment (the bar then says so).
    void show(double seconds, double total, int speed, bool skipping);

private:
    /// The control under a screen point, for a screen of the input's size.
    Command::Kind hit(const Input& real, Vec2 pixel, float* at) const;

    Engine& engine_;
    Ref<GameObject> root_;
    Ref<Text> time_;
    Ref<Text> speed_;
    Ref<RectLayout> fill_;
    Ref<GameObject> back_;
    Command::Kind pressed_ = Command::Kind::None;
    std::string shownTime_;
    int shownSpeed_ = 0;
};

} // namespace engine
