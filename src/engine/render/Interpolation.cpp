#include "engine/render/Interpolation.h"

#include "engine/render/LineRenderer.h"
#include "engine/scene/Engine.h"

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

Interpolation::Pose poseOf(const GameObject& object) {
    return {object.localPosition(), object.localRotation(), object.localScale()};
}

bool samePose(const Interpolation::Pose& a, const Interpolation::Pose& b) {
    return a.position == b.position && a.rotation == b.rotation && a.scale == b.scale;
}

} // namespace

void Interpolation::capture(Engine& engine) {
    const long step = engine.time().stepCount();
    if (step == capturedStep_) return;
    PoseJournal& journal = engine.poseJournal();
    // Until the journal records, nothing had a state before this one.
    const bool blendsFromLast = capturedStep_ >= 0 && journal.recording();
    journal.setRecording(true);
    journal.take(notes_);

    // Everything kept was seen at the last capture: its later state becomes its earlier one.
    for (auto it = objects_.begin(); it != objects_.end();) {
        Entry& e = it->second;
        GameObject* object = e.object.get();
        if (!object || !object->drawnInWorld()) {
            it = forget(it);
            continue;
        }
        e.before = e.after;
        e.beforeStep = e.afterStep;
        e.after = poseOf(*object);
        e.afterStep = step;
        ++it;
    }
    // What changed since, and was at rest before: its note holds the state of the last capture.
    for (const PoseJournal::Note& n : notes_) {
        GameObject* object = n.object.get();
        if (!object || !object->drawnInWorld()) continue;
        const void* key = object->aliveToken().get();
        if (objects_.contains(key)) continue;
        Entry& e = remember(key);
        e.object = object;
        if (blendsFromLast && n.drawn) {
            e.before = {n.position, n.rotation, n.scale};
            e.beforeStep = capturedStep_;
        }
        e.after = poseOf(*object);
        e.afterStep = step;
    }
    // At rest in both states: drawn where it is, with or without the entry.
    for (auto it = objects_.begin(); it != objects_.end();)
        if (it->second.beforeStep >= 0 && samePose(it->second.before, it->second.after))
            it = forget(it);
        else
            ++it;
    captureLines(engine, step);
    previousStep_ = blendsFromLast ? capturedStep_ : -1;
    capturedStep_ = step;
}

void Interpolation::captureLines(Engine& engine, long step) {
    for (LineRenderer* line : LineRenderer::live()) {
        if (&line->engine() != &engine || !line->gameObject().drawnInWorld()) continue;
        LineEntry& l = lines_[line->aliveToken().get()];
        if (l.afterStep >= 0 && l.afterStep == capturedStep_) {
            std::swap(l.before, l.after);
            l.beforeStep = l.afterStep;
        } else {
            l.line = line;
            l.beforeStep = -1;
        }
        l.after = line->positions();
        l.afterStep = step;
    }
    // Whatever this capture did not see has gone or is hidden; it starts afresh when it comes back.
    std::erase_if(lines_, [step](const auto& kv) { return kv.second.afterStep != step; });
}

Interpolation::Entry& Interpolation::remember(const void* key) {
    if (spare_.empty()) return objects_[key];
    auto node = std::move(spare_.back());
    spare_.pop_back();
    node.key() = key;
    node.mapped() = Entry{};
    return objects_.insert(std::move(node)).position->second;
}

Interpolation::Objects::iterator Interpolation::forget(Objects::iterator it) {
    auto next = std::next(it);
    spare_.push_back(objects_.extract(it));
    spare_.back().mapped().object.reset();
    return next;
}

const PoseJournal::Note* Interpolation::noteOf(const GameObject& object) {
    const Engine* engine = object.engine();
    return engine ? engine->poseJournal().noteOf(object) : nullptr;
}

void Interpolation::clear() {
    objects_.clear();
    lines_.clear();
    capturedStep_ = -1;
    previousStep_ = -1;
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
        bool cut = distance(e.before.position, e.after.position) > kJump * steps ||
                   std::fabs(turn) > kTurnJump * steps || distance(position, e.after.position) > kJump ||
                   std::fabs(turnBetween(e.after.rotation, rotation)) > kTurnJump;
        if (t >= 0.0f && !cut) {
            position = e.before.position + (e.after.position - e.before.position) * t;
            rotation = e.before.rotation + turn * t;
            scale = e.before.scale + (e.after.scale - e.before.scale) * t;
        }
    } else if (const PoseJournal::Note* n = noteOf(object); n && n->drawn) {
        // At rest in both states, moved since (in a frame without a step): both states are the note's.
        float t = blendOf(previousStep_, capturedStep_);
        float turn = turnBetween(n->rotation, n->rotation);
        bool cut = distance(position, n->position) > kJump ||
                   std::fabs(turnBetween(n->rotation, rotation)) > kTurnJump;
        if (t >= 0.0f && !cut) {
            position = n->position + (n->position - n->position) * t;
            rotation = n->rotation + turn * t;
            scale = n->scale + (n->scale - n->scale) * t;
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
