#pragma once

namespace engine {

/// The engine's clocks. Game time runs at the global time scale; 0 stops physics, animations, delayed
/// calls and every routine that counts game time. The clocks add up in double precision: a float sum
/// of 1/60 s frames runs fast from about 2^18 s and stands still at 2^19 s (six days), which an attract
/// mode left running reaches.
class Time {
public:
    /// Seconds of game time covered by the current call: the frame's scaled time in frame calls, the
    /// fixed step in physics-step and contact calls.
    float deltaTime() const { return inPhysicsStep_ ? fixedDeltaTime_ : frameDelta_ * timeScale_; }
    /// The frame's real seconds, whatever the time scale.
    float unscaledDeltaTime() const { return frameDelta_; }
    /// The length of one physics step in game seconds.
    float fixedDeltaTime() const { return fixedDeltaTime_; }
    /// Game seconds since the program started, as the game reads them (a float: after days of play it
    /// steps in tens of milliseconds, but it keeps going).
    float time() const { return static_cast<float>(preciseTime()); }
    /// Real seconds since the program started.
    float unscaledTime() const { return static_cast<float>(unscaledTime_); }
    /// The same clocks in full precision, for the engine and tools that count long spans.
    double preciseTime() const { return inPhysicsStep_ ? fixedTime_ : time_; }
    double preciseUnscaledTime() const { return unscaledTime_; }
    float timeScale() const { return timeScale_; }
    /// Sets the global time scale (clamped at 0 from below).
    void setTimeScale(float scale) { timeScale_ = scale < 0.0f ? 0.0f : scale; }
    /// Frames begun so far; the first frame is 1.
    long frameCount() const { return frameCount_; }
    /// Physics steps run so far.
    long stepCount() const { return stepCount_; }

    /// The clocks' values, to be put back later: a replay runs on the clocks its run ran on.
    struct Clocks {
        double time = 0.0;
        double fixedTime = 0.0;
        double unscaledTime = 0.0;
        long frameCount = 0;
        long stepCount = 0;
        float timeScale = 1.0f;
    };
    Clocks clocks() const { return {time_, fixedTime_, unscaledTime_, frameCount_, stepCount_, timeScale_}; }
    void setClocks(const Clocks& c) {
        time_ = c.time;
        fixedTime_ = c.fixedTime;
        unscaledTime_ = c.unscaledTime;
        frameCount_ = c.frameCount;
        stepCount_ = c.stepCount;
        setTimeScale(c.timeScale);
    }

    // Engine bookkeeping.
    void beginFrame(float realDelta) {
        frameDelta_ = realDelta;
        unscaledTime_ += realDelta;
        time_ += static_cast<double>(realDelta) * timeScale_;
        ++frameCount_;
    }
    void setInPhysicsStep(bool in) { inPhysicsStep_ = in; }
    void advanceFixedTime() {
        fixedTime_ += fixedDeltaTime_;
        ++stepCount_;
    }

private:
    float frameDelta_ = 0.0f;
    float fixedDeltaTime_ = 0.02f;
    float timeScale_ = 1.0f;
    double time_ = 0.0;
    double fixedTime_ = 0.0;
    double unscaledTime_ = 0.0;
    long frameCount_ = 0;
    long stepCount_ = 0;
    bool inPhysicsStep_ = false;
};

} // namespace engine
