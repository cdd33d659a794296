#pragma once

namespace engine {

class Engine;

/// A front-end service plugged into the frame (user interface routing, sound output): the engine
/// calls it at fixed points of every frame and never knows what it is.
class EngineSystem {
public:
    virtual ~EngineSystem() = default;
    /// First thing in a frame, before its clocks move on, outside the frame proper (a scene may be
    /// loaded at once from here): may change the frame's real seconds (a replay runs on its recorded ones).
    virtual void beforeFrame(Engine& engine, float& realDelta) {
        (void)engine;
        (void)realDelta;
    }
    /// After input has been polled, before any component call of the frame.
    virtual void afterInput(Engine& engine) { (void)engine; }
    /// After the frame calls and scheduled calls, before destructions and scene loads.
    virtual void afterFrame(Engine& engine) { (void)engine; }
    /// A scene load has just replaced the scene (before its objects get OnCreate).
    virtual void sceneLoaded(Engine& engine) { (void)engine; }
};

} // namespace engine
