#pragma once

#include "platform/Ref.h"
#include "platform/Vec2.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

class b2World;
class b2Body;

namespace engine {

class Collider2D;
class HingeJoint2D;
class Rigidbody2D;

/// The 2D physics world on Box2D: bodies, colliders and hinges of the live scene, stepped at the fixed
/// step. Trigger contacts (pairs with at least one trigger collider) are collected during the step and
/// handed out afterwards as begin, persist and end, so callbacks may change the scene freely.
class Physics {
public:
    Physics();
    ~Physics();
    Physics(const Physics&) = delete;
    Physics& operator=(const Physics&) = delete;

    void addBody(Rigidbody2D& rb);
    void removeBody(Rigidbody2D& rb);
    void setBodyEnabled(Rigidbody2D& rb, bool enabled);
    void addCollider(Collider2D& c);
    void removeCollider(Collider2D& c);
    void addJoint(HingeJoint2D& j);
    void removeJoint(HingeJoint2D& j);

    /// Brings Box2D in line with the scene: new bodies and shapes, moved objects, changed scales, joints.
    void sync();
    /// One fixed step of `dt` seconds: sync, Box2D step, transforms written back.
    void step(float dt);

    /// A trigger contact change found by the last step.
    struct ContactEvent {
        enum Kind { Begin, Persist, End };
        Kind kind;
        Ref<Collider2D> a, b;
    };
    /// The contact events of the last step, in a deterministic order.
    std::vector<ContactEvent> takeContactEvents();

    /// Receives the end of contacts whose collider is destroyed outside a step.
    void setEndHandler(std::function<void(Collider2D&, Collider2D&)> handler) {
        endHandler_ = std::move(handler);
    }

    b2World& world() { return *world_; }
    /// Live bodies (for benchmarks and the dump).
    std::size_t bodyCount() const;

    // Called by the contact listener.
    void onBegin(Collider2D* a, Collider2D* b);
    void onEnd(Collider2D* a, Collider2D* b);

private:
    void destroyFixtures(Collider2D& c);
    void rebuildCollider(Collider2D& c);
    void syncJoint(HingeJoint2D& j);
    struct Listener;
    std::unique_ptr<b2World> world_;
    std::unique_ptr<Listener> listener_;
    std::vector<Ref<Rigidbody2D>> bodies_;
    std::vector<Ref<Collider2D>> colliders_;
    std::vector<Ref<HingeJoint2D>> joints_;
    struct Pair {
        Ref<Collider2D> a, b;
        int touching = 0;
        bool fresh = true;
    };
    std::map<std::pair<unsigned, unsigned>, Pair> pairs_;
    unsigned nextColliderId_ = 1;
    std::function<void(Collider2D&, Collider2D&)> endHandler_;
};

} // namespace engine
