/*
 * Plays keyframe tracks on the component's own object and calls named operations as their times
 * pass. Tracks, keys and events come in through the registered fields, where an animation value
 * may be a number, an array or a hex colour. Each frame moves the clock, writes the pose, then
 * fires the events passed since the frame before, so an operation sees the object already posed.
 * Play and Stop raise a generation counter; a frame that finds it changed after an event leaves
 * the clock and the remaining events to the newer state.
 */
#include "engine/render/Animation.h"

#include "engine/core/Color.h"
#include "engine/core/Log.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/Engine.h"
#include "engine/scene/JsonText.h"
#include "engine/scene/LoadContext.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectLayout.h"
#include "engine/ui/Text.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

namespace engine {

using nlohmann::json;

namespace {

int hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The channel count is kept with the numbers because sampling uses it to decide which axes to
// overwrite. Channels the data leaves out keep their defaults of 0, 0, 0 and 1. A hex colour is
// written back as an array of four numbers.
class AnimationValueType final : public FieldType {
public:
    std::string name() const override { return "animation value"; }
    void read(void* dst, const json& v, LoadContext& ctx) const override {
        AnimationValue out;
        if (v.is_number()) {
            out.v[0] = ctx.toFloat(v);
            out.count = 1;
        } else if (v.is_array() && !v.empty() && v.size() <= 4) {
            for (std::size_t i = 0; i < v.size(); ++i) {
                if (!v[i].is_number()) ctx.fail("expected numbers, found " + JsonText::excerpt(v));
                out.v[i] = ctx.toFloat(v[i]);
            }
            out.count = static_cast<int>(v.size());
        } else if (v.is_string()) {
            std::string s = v.get<std::string>();
            if ((s.size() != 7 && s.size() != 9) || s[0] != '#')
                ctx.fail("expected \"#rrggbb\", found " + JsonText::excerpt(v));
            out.count = 4;
            // Each pair of digits fills channel i / 2: "#ff8000" gives 1, 128/255 and 0 at i = 1,
            // 3 and 5, and alpha stays at its default of 1.
            for (std::size_t i = 1; i + 1 < s.size(); i += 2) {
                int hi = hex(s[i]), lo = hex(s[i + 1]);
                if (hi < 0 || lo < 0) ctx.fail("bad hex colour " + JsonText::excerpt(v));
                out.v[i / 2] = static_cast<float>(hi * 16 + lo) / 255.0f;
            }
        } else {
            ctx.fail("expected a number, [x, y], [x, y, z] or a colour, found " + JsonText::excerpt(v));
        }
        *static_cast<AnimationValue*>(dst) = out;
    }
    void write(const void* src, json& out) const override {
        const auto& a = *static_cast<const AnimationValue*>(src);
        if (a.count == 1) {
            out = a.v[0];
            return;
        }
        out = json::array();
        for (int i = 0; i < a.count; ++i)
            out.push_back(a.v[i]);
    }
    void copy(void* dst, const void* src, const CloneMap&) const override {
        *static_cast<AnimationValue*>(dst) = *static_cast<const AnimationValue*>(src);
    }
};

// Seconds of tolerance for rounding when the clock is compared with event times and the end of a
// pass.
constexpr float kSlack = 1e-4f;

float ease(const std::string& kind, float t) {
    if (kind == "easeIn") return t * t;
    if (kind == "easeOut") return 1.0f - (1.0f - t) * (1.0f - t);
    if (kind == "easeInOut") return t < 0.5f ? 2.0f * t * t : 1.0f - 2.0f * (1.0f - t) * (1.0f - t);
    return t;
}

/// The track's value at `t`, channel by channel, held before the first and after the last key.
AnimationValue valueAt(const AnimationTrack& track, float t) {
    // The track must have at least one key, which sample() checks first, and the keys must be in
    // time order for the search below.
    const auto& keys = track.keys;
    if (t <= keys.front().time) return keys.front().value;
    if (t >= keys.back().time) return keys.back().value;
    std::size_t i = 1;
    while (i < keys.size() && keys[i].time < t)
        ++i;
    const AnimationKey& a = keys[i - 1];
    const AnimationKey& b = keys[i];
    float span = b.time - a.time;
    // Keys a microsecond or less apart act as a step to the later value, which avoids dividing by
    // a tiny span.
    float k = span > 1e-6f ? ease(track.easing, (t - a.time) / span) : 1.0f;
    AnimationValue out = b.value;
    // Blends all four channels whatever the counts, so a channel one key lacks takes part with its
    // default: halfway from 1 to [3, 4] is [2, 2] when linear.
    for (int c = 0; c < 4; ++c)
        out.v[c] = a.value.v[c] + (b.value.v[c] - a.value.v[c]) * k;
    out.count = std::max(a.value.count, b.value.count);
    return out;
}

Color* paintTarget(GameObject& go, const std::string& type) {
    for (const auto& c : go.components()) {
        const ComponentType* t = &c->type();
        if (!type.empty() && t->name != type) continue;
        if (t == &Image::staticType()) return &static_cast<Image*>(c.get())->color;
        if (t == &SpriteRenderer::staticType()) return &static_cast<SpriteRenderer*>(c.get())->color;
        if (t == &Text::staticType()) return &static_cast<Text*>(c.get())->color;
    }
    return nullptr;
}

} // namespace

const FieldType* FieldTypeOf<AnimationValue>::get() {
    static const AnimationValueType t;
    return &t;
}

ENGINE_REGISTER_COMPONENT(Animation)

void Animation::describe(TypeBuilder<Animation>& t) {
    t.field<&Animation::tracks>("tracks")
        .field<&Animation::events>("events")
        .field<&Animation::loop>("loop")
        .field<&Animation::playOnActivate>("playOnActivate")
        .field<&Animation::duration>("duration")
        .field<&Animation::time_>("time")
        .runtime()
        .field<&Animation::playing_>("playing")
        .runtime()
        .op<&Animation::Play>("Play")
        .op<&Animation::Stop>("Stop");
}

// A positive duration wins even when keys or events lie beyond it. Otherwise a last key at 0.5 and
// an event at 0.8 give 0.8.
float Animation::length() const {
    if (duration > 0.0f) return duration;
    float end = 0.0f;
    for (const auto& tr : tracks)
        if (!tr.keys.empty()) end = std::max(end, tr.keys.back().time);
    for (const auto& e : events)
        end = std::max(end, e.time);
    return end;
}

// Applies the first pose at once, but leaves events at 0 to the next frame that advances time,
// which fresh_ marks as due.
void Animation::Play() {
    ++generation_;
    time_ = 0.0f;
    playing_ = true;
    fresh_ = true;
    sample(0.0f);
}

void Animation::Stop() {
    ++generation_;
    playing_ = false;
}

void Animation::OnActivate() {
    if (playOnActivate) Play();
}

void Animation::sample(float t) {
    GameObject& go = gameObject();
    // Tracks apply in list order, so a later one wins. A colour without alpha sets alpha to 1; an
    // "alpha" track must therefore follow the "color" track it adjusts.
    for (const auto& tr : tracks) {
        if (tr.keys.empty()) continue;
        AnimationValue v = valueAt(tr, t);
        if (tr.property == "position") {
            if (auto* rl = go.getComponent<RectLayout>()) {
                rl->anchoredPosition = {v.v[0], v.v[1]};
            } else {
                Vec3 p = go.localPosition();
                go.setLocalPosition({v.v[0], v.count > 1 ? v.v[1] : p.y, v.count > 2 ? v.v[2] : p.z});
            }
        } else if (tr.property == "scale") {
            if (v.count == 1)
                go.setLocalScale({v.v[0], v.v[0], 1.0f});
            else
                go.setLocalScale({v.v[0], v.v[1], v.count > 2 ? v.v[2] : 1.0f});
        } else if (tr.property == "rotation") {
            go.setLocalRotation(v.v[0]);
        } else if (tr.property == "color" || tr.property == "alpha") {
            Color* c = paintTarget(go, tr.target);
            if (!c) continue;
            if (tr.property == "alpha")
                c->a = v.v[0];
            else
                *c = {v.v[0], v.v[1], v.v[2], v.count > 3 ? v.v[3] : 1.0f};
        }
    }
}

// Fires events after `from` and up to `to`, in list order rather than time order. Both ends shift
// by the same slack, so an event at 1 s fires in a frame ending at 0.99995 and is not repeated in
// the next one.
void Animation::fireEvents(float from, float to, unsigned generation) {
    for (std::size_t i = 0; i < events.size(); ++i) {
        if (generation != generation_ || !gameObject().activeInHierarchy()) return;
        // A copy, since the operation called below may change the list this entry sits in.
        const AnimationEvent e = events[i];
        // Frame times add up in floats: a key written at 1 s is reached by sixty frames of 1/60 s.
        if (!(e.time > from + kSlack && e.time <= to + kSlack)) continue;
        Component* target = nullptr;
        const Operation* op = nullptr;
        for (const auto& c : gameObject().components()) {
            if (!e.component.empty() && c->type().name != e.component) continue;
            if (const Operation* o = c->type().findOperation(e.operation)) {
                target = c.get();
                op = o;
                break;
            }
        }
        if (!op) {
            logWarning("animation on " + gameObject().path() + ": no component with an operation '" +
                       JsonText::cut(e.operation) + "' for the event at " + std::to_string(e.time) + " s");
            continue;
        }
        OpArg arg;
        if (e.argument == "int") {
            arg.kind = OpArg::Kind::Int;
            arg.i = e.intArg;
        } else if (e.argument == "float") {
            arg.kind = OpArg::Kind::Float;
            arg.f = e.floatArg;
        } else if (e.argument == "text") {
            arg.kind = OpArg::Kind::Text;
            arg.text = e.textArg;
        }
        op->invoke(target->type().self(target), arg);
    }
}

void Animation::OnFrame() {
    if (!playing_) return;
    float dt = engine().time().deltaTime();
    if (dt <= 0.0f) return;
    unsigned gen = generation_;
    float len = length();
    // Events exactly at 0 fire on the first frame of a pass.
    float from = fresh_ ? -1.0f : time_;
    // Cleared before any event runs, so that a Play() called from one can set it again.
    fresh_ = false;
    float to = time_ + dt;
    if (to + kSlack < len) {
        time_ = to;
        sample(time_);
        fireEvents(from, to, gen);
        return;
    }
    // A looping pass of almost no length ends here too; the loop below would otherwise subtract
    // nothing from `to` and never finish.
    if (!loop || len <= kSlack) {
        time_ = len;
        sample(len);
        playing_ = false;
        fireEvents(from, len, gen);
        return;
    }
    // Looping: finish this pass, then go on into the next one.
    sample(len);
    fireEvents(from, len, gen);
    // Carries the overshoot over: 0.95 s plus a 0.1 s frame in a 1 s pass leaves 0.05. The slack
    // can end a pass slightly early, hence the clamp at 0.
    to = std::max(0.0f, to - len);
    // A frame longer than a pass still fires the events of each pass it skips, without posing
    // them: with 0.1 s passes, 0.25 left over runs two and leaves 0.05.
    while (gen == generation_ && to + kSlack >= len) {
        fireEvents(-1.0f, len, gen);
        to = std::max(0.0f, to - len);
    }
    if (gen != generation_) return;
    time_ = to;
    sample(time_);
    fireEvents(-1.0f, to, gen);
}

} // namespace engine
