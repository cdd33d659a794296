#pragma once

#include "engine/core/Ref.h"
#include "engine/core/Vec2.h"
#include "engine/physics/Collider2D.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class b2World;
class b2Body;

namespace engine {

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

    /// The body's object moved (or it is new): the next sync looks at it. A sync looks at nothing else.
    void bodyMoved(Rigidbody2D& rb);
    /// The collider's object moved or its shape, body or wish to exist changed: the next sync looks at it.
    void colliderChanged(Collider2D& c);
    /// Something may have woken the body: the next steps copy its place back while it is awake. Bodies
    /// that only the world could wake (jointed ones, ones with solid fixtures) are watched always.
    void bodyWoken(Rigidbody2D& rb);

    /// Brings Box2D in line with the scene: new bodies and shapes, moved objects, changed scales, joints.
    void sync();
    /// One fixed step of `dt` seconds: sync, Box2D step, transforms written back.
    void step(float dt);

    /// A trigger contact change found by the last step. The colliders are plain pointers, both alive when
    /// the batch was made; ContactEvents::live says whether they still are.
    struct ContactEvent {
        enum Kind { Begin, Persist, End };
        Kind kind;
        Collider2D* a;
        Collider2D* b;
        unsigned idA, idB;
    };
    /// The events of one step. Each batch owns its storage while it lives and hands it back to the world
    /// when it goes, so steps reuse it without allocating; contact calls made while a batch is walked may
    /// begin, end or destroy colliders, which only touches the next batch. It must not outlive the world.
    class ContactEvents {
    public:
        ContactEvents(ContactEvents&& other) noexcept
            : owner_(std::exchange(other.owner_, nullptr)), events_(std::move(other.events_)),
              removals_(other.removals_) {}
        ContactEvents& operator=(ContactEvents&&) = delete;
        ~ContactEvents();

        std::vector<ContactEvent>::const_iterator begin() const { return events_.begin(); }
        std::vector<ContactEvent>::const_iterator end() const { return events_.end(); }
        std::size_t size() const { return events_.size(); }
        bool empty() const { return events_.empty(); }
        const ContactEvent& operator[](std::size_t i) const { return events_[i]; }
        /// Whether both colliders of `e` still exist: a contact call may have destroyed one since the
        /// batch was made (even its own, with its object). Free while no collider anywhere has been
        /// destroyed since, a search of the list after one has.
        bool live(const ContactEvent& e) const;

    private:
        friend class Physics;
        ContactEvents(Physics& owner, std::vector<ContactEvent> events)
            : owner_(&owner), events_(std::move(events)), removals_(Collider2D::destroyedSoFar()) {
            ++owner.liveBatches_;
        }
        Physics* owner_;
        std::vector<ContactEvent> events_;
        /// Collider2D::destroyedSoFar() when the batch was made.
        std::uint64_t removals_;
    };
    /// The contact events of the last step, one per pair (a pair that began and ended within the step
    /// gets its begin, then its end), ordered by the pair's lower collider id, then its higher one. Ids
    /// are handed out in the order colliders are created, so a seeded run reports the same order.
    ContactEvents takeContactEvents();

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
    /// Slots of a list, as bits, with a bit for each word that holds one: what a step must look at, in
    /// list order, in time proportional to it (a crowd of 100,000 at rest is 25 words of summary).
    class SlotSet {
    public:
        void insert(std::size_t slot);
        /// Calls fn(slot) for each slot in increasing order, taking it out first; slots put in meanwhile
        /// beyond the one being handled are handled too.
        template <class F> void drain(F&& fn);
        /// The same walk, leaving in the slots for which fn returns true.
        template <class F> void filter(F&& fn);
        /// The slot `from` becomes `to` (to <= from), as closing a list's gaps moves it.
        void move(std::size_t from, std::size_t to);

    private:
        void erase(std::size_t slot);
        std::vector<std::uint64_t> words_;
        std::vector<std::uint64_t> summary_;
    };
    void destroyFixtures(Collider2D& c);
    void rebuildCollider(Collider2D& c);
    void syncJoint(HingeJoint2D& j);
    std::uint32_t findPair(const Collider2D& a, const Collider2D& b) const;
    void unlinkPair(Collider2D& c, std::uint32_t at);
    void freePair(std::uint32_t slot);
    void compactLists();
    struct Listener;
    std::unique_ptr<b2World> world_;
    std::unique_ptr<Listener> listener_;
    // Registration order, which is the order sync() builds bodies and shapes in. A removal empties its
    // entry through the index the component keeps, and a step closes the gaps once there are many.
    std::vector<Ref<Rigidbody2D>> bodies_;
    /// Beside each entry of bodies_, what the copy back after a step needs: the Box2D body and the pose
    /// last copied from it. A step looks at every awake body, most of them unmoved, and these lie side by
    /// side, where the components and their references lie each in a place of its own.
    struct WrittenPose {
        b2Body* body = nullptr;
        /// The body's pose last copied to the object (radians).
        Vec2 position;
        float angle = 0.0f;
        /// Whether the object or a parent has moved since (Rigidbody2D::OnTransformChanged): while
        /// neither changed, copying again would write what the object has.
        bool placeChanged = true;
    };
    std::vector<WrittenPose> written_;
    std::vector<Ref<Collider2D>> colliders_;
    std::vector<Ref<HingeJoint2D>> joints_;
    /// Entries emptied since the lists were last closed up.
    std::size_t listGaps_ = 0;
    SlotSet bodiesToSync_, collidersToSync_, bodiesAwake_;

    /// Two colliders touching through at least one fixture pair; `a` has the lower id. Each collider
    /// lists the slots of its pairs (Collider2D::contactPairs), and a pair knows where it sits in both
    /// lists, so finding a pair walks the shorter list and unlinking one is a swap with the last entry.
    struct Pair {
        Ref<Collider2D> a, b;
        unsigned idA = 0, idB = 0;
        std::uint32_t atA = 0, atB = 0;
        int touching = 0;
        bool fresh = true;
        /// Cleared when a collider goes away with the pair still listed below; the next
        /// takeContactEvents() frees the slot.
        bool live = false;
    };
    static constexpr std::uint32_t kNoPair = ~std::uint32_t{0};
    std::vector<Pair> pairs_;
    std::vector<std::uint32_t> freePairs_;
    /// A pair's slot under its place in the report's order, (idA, idB) as one number: sorting and
    /// merging compare these without looking up the pairs.
    struct OrderedPair {
        std::uint64_t order;
        std::uint32_t slot;
    };
    static std::uint64_t orderOf(const Pair& p) { return (std::uint64_t{p.idA} << 32) | p.idB; }
    /// Pairs already reported once, in order, and the pairs begun since the last report.
    std::vector<OrderedPair> pairOrder_;
    std::vector<OrderedPair> newPairs_;
    std::vector<OrderedPair> orderScratch_;
    std::vector<std::vector<ContactEvent>> spareEventBuffers_;
    unsigned nextColliderId_ = 1;
    std::function<void(Collider2D&, Collider2D&)> endHandler_;
    /// Batches of contact events still alive, which hand their storage back here when they go.
    int liveBatches_ = 0;
};

} // namespace engine
