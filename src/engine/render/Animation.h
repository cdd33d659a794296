#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/FieldType.h"

#include <string>
#include <vector>

namespace engine {

/// A keyframe value: one to four numbers. Scene data writes a number (rotation, alpha, uniform scale),
/// [x, y] or [x, y, z] (position, scale), or a colour as [r, g, b(, a)] or "#rrggbb(aa)".
struct AnimationValue {
    float v[4] = {0, 0, 0, 1};
    int count = 0;
};

template <> struct FieldTypeOf<AnimationValue> { static const FieldType* get(); };

struct AnimationKey {
    static constexpr const char* recordName = "AnimationKey";
    /// Seconds from the start.
    float time = 0.0f;
    AnimationValue value;

    template <class B> static void describe(B& t) {
        t.template field<&AnimationKey::time>("time").template field<&AnimationKey::value>("value");
    }
};

/// One animated property with its keyframes (in time order).
struct AnimationTrack {
    static constexpr const char* recordName = "AnimationTrack";
    /// "position" (the layout's anchored position on a user-interface object, else the local position),
    /// "scale", "rotation" (degrees), "color" or "alpha" (of the Image, SpriteRenderer or Text).
    std::string property;
    /// "linear", "easeIn", "easeOut" or "easeInOut", between every pair of keys.
    std::string easing = "linear";
    /// For "color" and "alpha": the component type to paint; empty: the first Image, SpriteRenderer or
    /// Text on the object.
    std::string target;
    std::vector<AnimationKey> keys;

    template <class B> static void describe(B& t) {
        t.template field<&AnimationTrack::property>("property")
            .template field<&AnimationTrack::easing>("easing")
            .template field<&AnimationTrack::target>("target")
            .template field<&AnimationTrack::keys>("keys");
    }
};

/// A call of a bound operation on a component of the animated object when the animation passes `time`.
struct AnimationEvent {
    static constexpr const char* recordName = "AnimationEvent";
    float time = 0.0f;
    std::string operation;
    /// The component type that has the operation; empty: the first component that has it.
    std::string component;
    /// "none", "int", "float" or "text".
    std::string argument = "none";
    int intArg = 0;
    float floatArg = 0.0f;
    std::string textArg;

    template <class B> static void describe(B& t) {
        t.template field<&AnimationEvent::time>("time")
            .template field<&AnimationEvent::operation>("operation")
            .template field<&AnimationEvent::component>("component")
            .template field<&AnimationEvent::argument>("argument")
            .template field<&AnimationEvent::intArg>("intArg")
            .template field<&AnimationEvent::floatArg>("floatArg")
            .template field<&AnimationEvent::textArg>("textArg");
    }
};

/// Keyframed motion and colour of its own object, played from the start each time the object becomes
/// active. Runs on game time, so a time scale of 0 holds it.
class Animation final : public Component {
    ENGINE_COMPONENT(Animation)
public:
    std::vector<AnimationTrack> tracks;
    std::vector<AnimationEvent> events;
    /// Starts over at the end (events fire again on every pass).
    bool loop = false;
    bool playOnActivate = true;
    /// Seconds one pass takes; 0 uses the last key or event time.
    float duration = 0.0f;

    /// Plays from the start.
    void Play();
    /// Stops where it is.
    void Stop();
    bool playing() const { return playing_; }
    /// Seconds into the present pass.
    float time() const { return time_; }
    /// The length of one pass in seconds.
    float length() const;
    /// Applies every track at `t` seconds (no events).
    void sample(float t);

    void OnActivate() override;
    void OnFrame() override;

private:
    void fireEvents(float from, float to, unsigned generation);
    float time_ = 0.0f;
    bool playing_ = false;
    /// No frame of this pass has run yet (events at 0 are still due).
    bool fresh_ = false;
    unsigned generation_ = 0;
};

} // namespace engine
