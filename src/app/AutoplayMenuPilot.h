#pragma once

namespace engine {
class Engine;
class Input;
} // namespace engine

namespace app {

/// Starts the endless mode from the main menu as a finger would: a tap on the start button through the
/// pointer, and then one on the endless button it reveals. The finger lifts a frame after it went
/// down, where it went down.
class AutoplayMenuPilot {
public:
    /// Forgets the taps: a new scene, looked at a moment before the first.
    void sceneLoaded();
    /// A frame of the menu (the scene has nothing to drive).
    void tap(engine::Engine& engine);
    /// Lifts the finger if it is down.
    void letGo(engine::Input& input);

    /// Taps given so far.
    int taps() const { return taps_; }

private:
    // When this scene began (real seconds), when the last tap was, and whether the finger is still down
    // from it.
    double sceneStart_ = -1.0;
    double lastTap_ = -1.0;
    bool fingerDown_ = false;
    /// Whether the last tap was on the endless button.
    bool lastTapStarted_ = false;
    int taps_ = 0;
};

} // namespace app
