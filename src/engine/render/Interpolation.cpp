/*
 * Smooths motion between simulation steps by drawing objects and lines part of the way between
 * their last two captured states. A capture moves the old state to `before` and stores the present
 * one in `after`. Before drawing, beginDraw must fix the step and fraction that local, world and
 * points then use. Where no usable pair exists, or the change is too big for a motion, the live
 * values are drawn.
 */
#include "engine/render/Interpolation.h"

#include "engine/render/LineRenderer.h"
#include "engine/scene/Engine.h"
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

/// The shorter way from one heading to another, in degrees (-180 to 180).
float turnBetween(float from, float to) {
    // From 350 to 10 the difference is -340, which becomes 20, so the turn passes through 0 and
    // not the long way back.
    float d = std::fmod(to - from, 360.0f);
    if (d > 180.0f) d -= 360.0f;
    if (d < -180.0f) d += 360.0f;
    return d;
}

float distance(Vec3 a, Vec3 b) {
    // Depth is left out, so a change of z alone never counts as a jump.
    return std::hypot(a.x - b.x, a.y - b.y);
}

bool isCanvas(const GameObject& object) {
    for (const auto& c : object.components())
        if (&c->type() == &Canvas::staticType() && c->enabled()) return true;
    return false;
}

} // namespace

void Interpolation::capture(Engine& engine) {
    const long step = engine.time().stepCount();
    // Frames that ran no new step keep the pair they have.
    if (step == capturedStep_) return;
    for (const auto* roots : {&engine.sceneRoots(), &engine.keptRoots()})
        for (const auto& root : *roots)
            captureObject(*root, step);
    // Whatever this capture did not see has gone or is hidden; it starts afresh when it comes back.
    std::erase_if(objects_, [step](const auto& kv) { return kv.second.afterStep != step; });
    std::erase_if(lines_, [step](const auto& kv) { return kv.second.afterStep != step; });
    // Set last, because captureObject compares entries with the previous capture's step to see
    // whether they continue.
    capturedStep_ = step;
}

// A hidden object or a canvas is skipped together with its whole subtree.
void Interpolation::captureObject(GameObject& object, long step) {
    // The user interface is laid out afresh every frame and never moves by physics.
    if (!object.activeSelf() || isCanvas(object)) return;
    Entry& e = objects_[object.aliveToken().get()];
    const bool seenLastTime = e.afterStep >= 0 && e.afterStep == capturedStep_;
    if (seenLastTime) {
        e.before = e.after;
        e.beforeStep = e.afterStep;
    } else {
        e.object = &object;
        e.beforeStep = -1;
    }
    e.after = {object.localPosition(), object.localRotation(), object.localScale()};
    e.afterStep = step;

    for (const auto& c : object.components()) {
        if (&c->type() != &LineRenderer::staticType()) continue;
        LineEntry& l = lines_[c->aliveToken().get()];
        if (l.afterStep >= 0 && l.afterStep == capturedStep_) {
            // Swapping keeps both point buffers in use; `after` is overwritten below.
            std::swap(l.before, l.after);
            l.beforeStep = l.afterStep;
        } else {
            l.line = c.get();
            l.beforeStep = -1;
        }
        l.after = static_cast<const LineRenderer&>(*c).positions();
        l.afterStep = step;
    }
    for (const auto& child : object.children())
        captureObject(*child, step);
}

void Interpolation::clear() {
    objects_.clear();
    lines_.clear();
    capturedStep_ = -1;
}

void Interpolation::beginDraw(Engine& engine) {
    drawStep_ = engine.time().stepCount();
    drawFraction_ = engine.stepFraction();
}

// Returns the share of the way from `before` to `after`, or -1 when the live state must be used.
// For states of steps 8 and 10, drawn at step 10 with fraction 0.25, it is (10 - 1 - 8 + 0.25) / 2
// = 0.625.
float Interpolation::blendOf(long beforeStep, long afterStep) const {
    // Only states captured up to the present step, or the drawing would run behind a missed capture.
    if (!enabled_ || beforeStep < 0 || afterStep != drawStep_ || afterStep <= beforeStep) return -1.0f;
    // One step behind the present: the later state is reached just as the next step is due.
    float t = (static_cast<float>(drawStep_ - 1 - beforeStep) + drawFraction_) /
              static_cast<float>(afterStep - beforeStep);
    return std::clamp(t, 0.0f, 1.0f);
}

Affine2 Interpolation::local(const GameObject& object) const {
    Vec3 position = object.localPosition();
    float rotation = object.localRotation();
    Vec3 scale = object.localScale();
    auto it = objects_.find(object.aliveToken().get());
    if (it != objects_.end()) {
        const Entry& e = it->second;
        float t = blendOf(e.beforeStep, e.afterStep);
        float steps = static_cast<float>(e.afterStep - e.beforeStep);
        float turn = turnBetween(e.before.rotation, e.after.rotation);
        // The first two limits grow with the steps between the captures. The live state is
        // compared with `after` as well, since the object may have been moved after the capture.
        bool cut = distance(e.before.position, e.after.position) > kJump * steps ||
                   std::fabs(turn) > kTurnJump * steps || distance(position, e.after.position) > kJump ||
                   std::fabs(turnBetween(e.after.rotation, rotation)) > kTurnJump;
        if (t >= 0.0f && !cut) {
            position = e.before.position + (e.after.position - e.before.position) * t;
            rotation = e.before.rotation + turn * t;
            scale = e.before.scale + (e.after.scale - e.before.scale) * t;
        }
    }
    return Affine2::fromTransform(position.xy(), rotation, scale.xy());
}

Affine2 Interpolation::world(const GameObject& object) const {
    Affine2 m = local(object);
    // Each ancestor is blended by its own states, so a child follows its parent's smoothed motion.
    for (const GameObject* p = object.parent(); p; p = p->parent())
        m = local(*p).then(m);
    return m;
}

// The result is either the line's own points or the shared `blended_`, which the next call may
// overwrite.
const std::vector<Vec3>& Interpolation::points(const LineRenderer& line) {
    const std::vector<Vec3>& now = line.positions();
    auto it = lines_.find(line.aliveToken().get());
    if (it == lines_.end()) return now;
    const LineEntry& l = it->second;
    float t = blendOf(l.beforeStep, l.afterStep);
    if (t < 0.0f || l.before.size() != now.size() || l.after.size() != now.size()) return now;
    float reach = kJump * static_cast<float>(l.afterStep - l.beforeStep);
    blended_.resize(now.size());
    for (std::size_t i = 0; i < now.size(); ++i) {
        // A single jumping point sends the whole line back to its live points.
        if (distance(l.before[i], l.after[i]) > reach || distance(now[i], l.after[i]) > kJump) return now;
        blended_[i] = l.before[i] + (l.after[i] - l.before[i]) * t;
    }
    return blended_;
}

} // namespace engine
