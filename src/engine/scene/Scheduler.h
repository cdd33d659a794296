#pragma once

#include "engine/core/Ref.h"
#include "engine/scene/ComponentType.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Component;

/// Delayed and repeated calls of bound operations by name, and routines that run over several
/// frames. Everything counts game time, so a time scale of 0 holds it; all of it runs on the main
/// thread after the frame calls, and ends when its component is destroyed.
class Scheduler {
public:
    /// Calls `target`'s operation `op` once after `delay` game seconds. An unknown name is a warning.
    void invoke(Component& target, std::string_view op, float delay, OpArg arg = {});
    /// Calls it after `delay` game seconds and then every `rate` seconds.
    void invokeRepeating(Component& target, std::string_view op, float delay, float rate);
    /// Cancels every pending call of `target` (all operations, or only `op`).
    void cancelInvoke(Component& target, std::string_view op = {});
    /// Whether a call of `op` on `target` is pending.
    bool isInvoking(const Component& target, std::string_view op) const;

    /// Starts a routine owned by `owner`: `step` runs once now and then once per frame while it returns
    /// true. A routine reads Time::deltaTime() for the game time that passed.
    void startRoutine(Component& owner, std::function<bool()> step);
    /// Routines of `owner` still running.
    int routineCount(const Component& owner) const;

    /// Advances everything by `dt` game seconds; called once per frame by the engine.
    void update(float dt);

private:
    struct Call {
        Ref<Component> target;
        const Operation* op;
        OpArg arg;
        /// When the call is due, on the scheduler's own clock (game seconds).
        double due;
        float rate; // <= 0: once
        bool cancelled = false;
    };
    struct Routine {
        Ref<Component> owner;
        std::function<bool()> step;
        bool done = false;
    };
    std::vector<Call> calls_;
    std::vector<Routine> routines_;
    /// Game seconds the scheduler has been advanced by, in double precision so that a call repeated
    /// every 90 s still falls within its frame after days of play.
    double now_ = 0.0;
};

} // namespace engine
