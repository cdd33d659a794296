#include "engine/scene/Scheduler.h"

#include "engine/core/Log.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/JsonText.h"

#include <algorithm>

namespace engine {

namespace {
const Operation* lookUp(Component& target, std::string_view op) {
    const Operation* found = target.type().findOperation(op);
    if (!found)
        logWarning("no operation '" + JsonText::cut(op) + "' on " + target.type().name + " of " +
                   target.gameObject().path() + " to call by name");
    return found;
}
} // namespace

void Scheduler::invoke(Component& target, std::string_view op, float delay, OpArg arg) {
    if (const Operation* found = lookUp(target, op))
        calls_.push_back({&target, found, std::move(arg), now_ + delay, 0.0f});
}

void Scheduler::invokeRepeating(Component& target, std::string_view op, float delay, float rate) {
    if (const Operation* found = lookUp(target, op))
        calls_.push_back({&target, found, {}, now_ + delay, rate});
}

void Scheduler::cancelInvoke(Component& target, std::string_view op) {
    for (Call& c : calls_)
        if (c.target.get() == &target && (op.empty() || c.op->name == op)) c.cancelled = true;
}

bool Scheduler::isInvoking(const Component& target, std::string_view op) const {
    return std::any_of(calls_.begin(), calls_.end(), [&](const Call& c) {
        return !c.cancelled && c.target.get() == &target && c.op->name == op;
    });
}

void Scheduler::startRoutine(Component& owner, std::function<bool()> step) {
    // The first step runs at once, as a routine's code up to its first wait would.
    if (!step()) return;
    routines_.push_back({&owner, std::move(step)});
}

int Scheduler::routineCount(const Component& owner) const {
    return static_cast<int>(std::count_if(routines_.begin(), routines_.end(), [&](const Routine& r) {
        return !r.done && r.owner.get() == &owner;
    }));
}

void Scheduler::update(float dt) {
    // Calls made from inside a call land in calls_ and are first counted down next frame: indices, not
    // iterators, because the vector may grow while we walk it.
    now_ += dt;
    const std::size_t callCount = calls_.size();
    for (std::size_t i = 0; i < callCount; ++i) {
        if (calls_[i].cancelled || !calls_[i].target) continue;
        if (calls_[i].due > now_) continue;
        Component* target = calls_[i].target.get();
        const Operation* op = calls_[i].op;
        OpArg arg = calls_[i].arg;
        if (calls_[i].rate > 0.0f)
            calls_[i].due += calls_[i].rate;
        else
            calls_[i].cancelled = true;
        if (target->gameObject().activeInHierarchy()) op->invoke(target->type().self(target), arg);
    }
    std::erase_if(calls_, [](const Call& c) { return c.cancelled || !c.target; });

    const std::size_t routineCount = routines_.size();
    for (std::size_t i = 0; i < routineCount; ++i) {
        if (routines_[i].done || !routines_[i].owner) continue;
        // Move the step out while it runs: it may start further routines and grow the vector.
        auto step = std::move(routines_[i].step);
        bool more = step();
        routines_[i].step = std::move(step);
        if (!more) routines_[i].done = true;
    }
    std::erase_if(routines_, [](const Routine& r) { return r.done || !r.owner; });
}

} // namespace engine
