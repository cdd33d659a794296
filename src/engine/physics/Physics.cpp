#include "engine/physics/Physics.h"

#include "engine/core/Check.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/HingeJoint2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/scene/GameObject.h"

#include <algorithm>
#include <bit>
#include <box2d/box2d.h>
#include <cmath>

namespace engine {

namespace {
constexpr float kDegToRad = 1.0f / 57.29578f;
constexpr float kFullTurn = 6.2831853f;

Collider2D* colliderOf(b2Fixture* f) {
    return reinterpret_cast<Collider2D*>(f->GetUserData().pointer);
}

constexpr std::size_t kNoSlot = static_cast<std::size_t>(-1);

/// Lists `item` at the end of `list`, remembering where.
template <class T> void listAt(std::vector<Ref<T>>& list, T& item) {
    item.physicsSlot = list.size();
    list.push_back(&item);
}

/// Empties `item`'s entry without moving the others, so the list keeps its order. True if it was listed.
template <class T> bool unlistAt(std::vector<Ref<T>>& list, T& item) {
    std::size_t at = std::exchange(item.physicsSlot, kNoSlot);
    if (at >= list.size() || list[at].get() != &item) return false;
    list[at].reset();
    return true;
}

/// Closes the gaps in `list`, keeping the order, and tells every entry (and every set of its slots) its
/// new place; `moved(from, to)` moves what is kept beside the list.
template <class T, class Moved, class... Sets>
void closeGaps(std::vector<Ref<T>>& list, Moved&& moved, Sets&... sets) {
    std::size_t out = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        T* item = list[i].get();
        if (!item) continue;
        item->physicsSlot = out;
        if (out != i) {
            list[out] = std::move(list[i]);
            moved(i, out);
            (sets.move(i, out), ...);
        }
        ++out;
    }
    list.resize(out);
}

constexpr auto kNothingBeside = [](std::size_t, std::size_t) {};

/// Whether Box2D itself may wake the body: through a joint or a contact of solid fixtures. A body of
/// trigger fixtures alone wakes only when this engine wakes it.
bool wokenByWorld(b2Body& body) {
    if (body.GetJointList()) return true;
    for (const b2Fixture* f = body.GetFixtureList(); f; f = f->GetNext())
        if (!f->IsSensor()) return true;
    return false;
}

b2BodyType toB2(const std::string& type) {
    if (type == "static") return b2_staticBody;
    if (type == "kinematic") return b2_kinematicBody;
    return b2_dynamicBody;
}
} // namespace

struct Physics::Listener final : b2ContactListener {
    explicit Listener(Physics& p) : physics(p) {}
    void BeginContact(b2Contact* contact) override {
        b2Fixture* fa = contact->GetFixtureA();
        b2Fixture* fb = contact->GetFixtureB();
        if (fa->IsSensor() || fb->IsSensor()) physics.onBegin(colliderOf(fa), colliderOf(fb));
    }
    void EndContact(b2Contact* contact) override {
        b2Fixture* fa = contact->GetFixtureA();
        b2Fixture* fb = contact->GetFixtureB();
        if (fa->IsSensor() || fb->IsSensor()) physics.onEnd(colliderOf(fa), colliderOf(fb));
    }
    Physics& physics;
};

Physics::Physics()
    : world_(std::make_unique<b2World>(b2Vec2(0.0f, 0.0f))), listener_(std::make_unique<Listener>(*this)) {
    world_->SetContactListener(listener_.get());
}

Physics::~Physics() {
    ENGINE_CHECK(liveBatches_ == 0, "a batch of contact events (takeContactEvents) would outlive its physics "
                                    "world; let the batch go first");
    // The world frees every body, fixture and joint; components that outlive it must not touch theirs.
    for (auto& r : bodies_)
        if (r) r->body = nullptr;
    for (auto& c : colliders_)
        if (c) {
            c->fixtures.clear();
            c->ownBody = nullptr;
            c->attachedBody = nullptr;
            c->contactPairs.clear();
            c->physicsSlot = kNoSlot;
        }
    for (auto& j : joints_)
        if (j) j->joint = nullptr;
    world_->SetContactListener(nullptr);
}

void Physics::SlotSet::insert(std::size_t slot) {
    const std::size_t word = slot / 64;
    if (word >= words_.size()) {
        words_.resize(word + 1, 0);
        summary_.resize(word / 64 + 1, 0);
    }
    words_[word] |= std::uint64_t{1} << (slot % 64);
    summary_[word / 64] |= std::uint64_t{1} << (word % 64);
}

void Physics::SlotSet::erase(std::size_t slot) {
    const std::size_t word = slot / 64;
    words_[word] &= ~(std::uint64_t{1} << (slot % 64));
    if (words_[word] == 0) summary_[word / 64] &= ~(std::uint64_t{1} << (word % 64));
}

void Physics::SlotSet::move(std::size_t from, std::size_t to) {
    const std::size_t word = from / 64;
    if (word >= words_.size() || !(words_[word] & (std::uint64_t{1} << (from % 64)))) return;
    erase(from);
    insert(to);
}

template <class F> void Physics::SlotSet::drain(F&& fn) {
    for (std::size_t s = 0; s < summary_.size(); ++s)
        while (summary_[s] != 0) {
            const std::size_t w = s * 64 + static_cast<std::size_t>(std::countr_zero(summary_[s]));
            while (words_[w] != 0) {
                const int bit = std::countr_zero(words_[w]);
                words_[w] &= words_[w] - 1;
                fn(w * 64 + static_cast<std::size_t>(bit));
            }
            summary_[s] &= ~(std::uint64_t{1} << (w % 64));
        }
}

template <class F> void Physics::SlotSet::filter(F&& fn) {
    for (std::size_t s = 0; s < summary_.size(); ++s) {
        std::uint64_t keptWords = 0;
        for (std::uint64_t left = summary_[s]; left != 0; left &= left - 1) {
            const std::size_t w = s * 64 + static_cast<std::size_t>(std::countr_zero(left));
            std::uint64_t kept = 0;
            for (std::uint64_t bits = words_[w]; bits != 0; bits &= bits - 1) {
                const int bit = std::countr_zero(bits);
                if (fn(w * 64 + static_cast<std::size_t>(bit))) kept |= std::uint64_t{1} << bit;
            }
            words_[w] = kept;
            if (kept) keptWords |= std::uint64_t{1} << (w % 64);
        }
        summary_[s] = keptWords;
    }
}

bool Physics::ContactEvents::live(const ContactEvent& e) const {
    if (!owner_ || Collider2D::destroyedSoFar() == removals_) return true;
    // Something went: only pointers still listed may be looked at, and a listed one is the same
    // collider if its id is (ids are never handed out twice).
    auto listed = [&](const Collider2D* c, unsigned id) {
        for (const auto& r : owner_->colliders_)
            if (r.get() == c) return c->id == id;
        return false;
    };
    return listed(e.a, e.idA) && listed(e.b, e.idB);
}

Physics::ContactEvents::~ContactEvents() {
    if (!owner_) return;
    --owner_->liveBatches_;
    events_.clear();
    owner_->spareEventBuffers_.push_back(std::move(events_));
}

void Physics::addBody(Rigidbody2D& rb) {
    listAt(bodies_, rb);
    written_.emplace_back();
    bodiesToSync_.insert(rb.physicsSlot);
    bodiesAwake_.insert(rb.physicsSlot);
}

void Physics::bodyMoved(Rigidbody2D& rb) {
    if (rb.physicsSlot >= bodies_.size()) return;
    bodiesToSync_.insert(rb.physicsSlot);
    written_[rb.physicsSlot].placeChanged = true;
}

void Physics::colliderChanged(Collider2D& c) {
    if (c.physicsSlot < colliders_.size()) collidersToSync_.insert(c.physicsSlot);
}

void Physics::bodyWoken(Rigidbody2D& rb) {
    if (rb.physicsSlot < bodies_.size()) bodiesAwake_.insert(rb.physicsSlot);
}

void Physics::removeBody(Rigidbody2D& rb) {
    if (rb.body) {
        // Only the colliders of the body's own object are ever attached to it.
        for (const auto& component : rb.gameObject().components()) {
            auto* c = dynamic_cast<Collider2D*>(component.get());
            if (!c || c->attachedBody != rb.body) continue;
            destroyFixtures(*c);
            // Without its body the collider goes back to a static body of its own.
            c->shapeChanged();
        }
        for (b2JointEdge* edge = rb.body->GetJointList(); edge;) {
            b2Joint* joint = edge->joint;
            edge = edge->next; // the edge goes with the joint
            auto* j = reinterpret_cast<HingeJoint2D*>(joint->GetUserData().pointer);
            world_->DestroyJoint(joint);
            if (j) {
                j->joint = nullptr;
                j->dirty = true;
            }
        }
        world_->DestroyBody(rb.body);
    }
    rb.body = nullptr;
    if (rb.physicsSlot < written_.size()) written_[rb.physicsSlot].body = nullptr;
    if (unlistAt(bodies_, rb)) ++listGaps_;
}

void Physics::setBodyEnabled(Rigidbody2D& rb, bool enabled) {
    if (rb.body) rb.body->SetEnabled(enabled);
    bodyWoken(rb);
}

void Physics::addCollider(Collider2D& c) {
    c.id = nextColliderId_++;
    listAt(colliders_, c);
    collidersToSync_.insert(c.physicsSlot);
}

void Physics::removeCollider(Collider2D& c) {
    destroyFixtures(c);
    // The collider is going away for good: its partners hear of the end now, while both still exist,
    // in the order the pairs would have been reported (by the partner's id). Every pair is unlinked
    // before any call runs, so a call cannot meet a half-removed pair.
    std::vector<std::uint32_t> mine = std::move(c.contactPairs);
    c.contactPairs.clear();
    auto partnerId = [&](std::uint32_t slot) {
        const Pair& p = pairs_[slot];
        return p.idA == c.id ? p.idB : p.idA;
    };
    std::sort(mine.begin(), mine.end(),
              [&](std::uint32_t x, std::uint32_t y) { return partnerId(x) < partnerId(y); });
    for (std::uint32_t slot : mine) {
        Pair& p = pairs_[slot];
        p.live = false;
        bool cIsA = p.idA == c.id;
        if (Collider2D* other = (cIsA ? p.b : p.a).get()) unlinkPair(*other, cIsA ? p.atB : p.atA);
    }
    for (std::uint32_t slot : mine) {
        // Looked up again each time: a call may grow the pair list.
        Ref<Collider2D> a = std::move(pairs_[slot].a), b = std::move(pairs_[slot].b);
        if (a && b && !pairs_[slot].fresh && endHandler_) endHandler_(*a, *b);
    }
    if (c.ownBody) world_->DestroyBody(c.ownBody);
    c.ownBody = nullptr;
    if (unlistAt(colliders_, c)) ++listGaps_;
}

void Physics::addJoint(HingeJoint2D& j) {
    listAt(joints_, j);
}

void Physics::removeJoint(HingeJoint2D& j) {
    if (j.joint) world_->DestroyJoint(j.joint);
    j.joint = nullptr;
    if (unlistAt(joints_, j)) ++listGaps_;
}

void Physics::compactLists() {
    // Gaps cost nothing where it matters (steps walk the marked slots only), so they are closed once
    // they are a quarter of the lists: a smash in a crowd of 100,000 does not move 100,000 entries.
    if (listGaps_ == 0 || 4 * listGaps_ < bodies_.size() + colliders_.size() + joints_.size()) return;
    closeGaps(
        bodies_, [&](std::size_t from, std::size_t to) { written_[to] = written_[from]; }, bodiesToSync_,
        bodiesAwake_);
    written_.resize(bodies_.size());
    closeGaps(colliders_, kNothingBeside, collidersToSync_);
    closeGaps(joints_, kNothingBeside);
    listGaps_ = 0;
}

void Physics::destroyFixtures(Collider2D& c) {
    // Box2D reports the end of every touching contact of these fixtures through the listener.
    if (c.attachedBody)
        for (b2Fixture* f : c.fixtures)
            c.attachedBody->DestroyFixture(f);
    c.fixtures.clear();
    c.attachedBody = nullptr;
}

void Physics::rebuildCollider(Collider2D& c) {
    destroyFixtures(c);
    GameObject& go = c.gameObject();
    if (!c.enabled() || !go.activeInHierarchy()) return;
    b2Body* body = nullptr;
    auto* rb = go.getComponent<Rigidbody2D>();
    if (rb && rb->body) {
        body = rb->body;
        if (c.ownBody) {
            world_->DestroyBody(c.ownBody);
            c.ownBody = nullptr;
        }
    } else {
        if (!c.ownBody) {
            b2BodyDef def;
            def.type = b2_staticBody;
            Vec3 p = go.position();
            def.position.Set(p.x, p.y);
            def.angle = go.rotation() * kDegToRad;
            c.ownBody = world_->CreateBody(&def);
        }
        body = c.ownBody;
    }
    Vec3 scale = go.lossyScale();
    c.buildFixtures(body, c.offset, 0.0f, scale);
    for (b2Fixture* f : c.fixtures) {
        f->GetUserData().pointer = reinterpret_cast<uintptr_t>(&c);
        f->SetSensor(c.isTrigger);
    }
    c.attachedBody = body;
    c.builtScale_ = scale;
    c.rebuildPending = false;
    if (body->GetType() == b2_dynamicBody) {
        body->SetAwake(true);
        if (rb && rb->body == body) bodyWoken(*rb);
    }
}

void Physics::syncJoint(HingeJoint2D& j) {
    bool wanted = j.enabled() && j.gameObject().activeInHierarchy() && !j.gameObject().destroyRequested();
    auto* own = j.gameObject().getComponent<Rigidbody2D>();
    Rigidbody2D* other = j.connectedBody.get();
    if (!wanted || !own || !own->body || !other || !other->body) {
        if (j.joint) {
            world_->DestroyJoint(j.joint);
            j.joint = nullptr;
        }
        return;
    }
    if (j.joint && !j.dirty) return;
    if (j.joint) world_->DestroyJoint(j.joint);
    j.joint = nullptr;
    if (own == other) {
        // Scene data cannot say so (the load refuses it), but code can.
        if (!j.warnedJoinsItself)
            logWarning("HingeJoint2D on " + j.gameObject().path() +
                       ": its connectedBody is its own body, so it holds nothing");
        j.warnedJoinsItself = true;
        return;
    }
    b2RevoluteJointDef def;
    def.bodyA = own->body;
    def.bodyB = other->body;
    Vec3 s = j.gameObject().lossyScale();
    def.localAnchorA.Set(j.anchor.x * s.x, j.anchor.y * s.y);
    if (j.autoConfigureConnectedAnchor) {
        b2Vec2 world = own->body->GetWorldPoint(def.localAnchorA);
        def.localAnchorB = other->body->GetLocalPoint(world);
    } else {
        Vec3 os = other->gameObject().lossyScale();
        def.localAnchorB.Set(j.connectedAnchor.x * os.x, j.connectedAnchor.y * os.y);
    }
    // Box2D measures the angle from its reference angle; a whole number of turns there makes the joint
    // angle the bodies' own relative rotation, counted from the turn nearest the limits' middle.
    const float lower = std::min(j.limits.min, j.limits.max) * kDegToRad;
    const float upper = std::max(j.limits.min, j.limits.max) * kDegToRad;
    const float middle = j.useLimits ? 0.5f * (lower + upper) : 0.0f;
    const float relative = other->body->GetAngle() - own->body->GetAngle();
    def.referenceAngle = std::round((relative - middle) / kFullTurn) * kFullTurn;
    def.enableLimit = j.useLimits;
    def.lowerAngle = lower;
    def.upperAngle = upper;
    def.collideConnected = false;
    // removeBody finds the hinge through the body's joint list.
    def.userData.pointer = reinterpret_cast<uintptr_t>(&j);
    j.joint = world_->CreateJoint(&def);
    j.dirty = false;
    // Jointed bodies wake each other inside Box2D from now on.
    bodyWoken(*own);
    bodyWoken(*other);
}

void Physics::sync() {
    // Only what was marked since the last sync: new bodies and colliders, objects moved by code,
    // changed shapes. Everything else is as the last sync left it.
    bodiesToSync_.drain([&](std::size_t slot) {
        Rigidbody2D* rb = bodies_[slot].get();
        if (!rb) return;
        GameObject& go = rb->gameObject();
        if (!rb->body) {
            b2BodyDef def;
            def.type = toB2(rb->bodyType);
            Vec3 p = go.position();
            def.position.Set(p.x, p.y);
            def.angle = go.rotation() * kDegToRad;
            def.fixedRotation = rb->freezeRotation;
            def.linearDamping = rb->linearDamping;
            def.angularDamping = rb->angularDamping;
            def.linearVelocity.Set(rb->pendingVelocity.x, rb->pendingVelocity.y);
            def.angularVelocity = rb->pendingAngularVelocity * kDegToRad;
            def.gravityScale = 0.0f;
            def.enabled = go.activeInHierarchy() && rb->enabled();
            rb->body = world_->CreateBody(&def);
            written_[slot].body = rb->body;
            rb->syncedVersion = go.transformVersion();
            // Colliders that were on a static body of their own move onto this one.
            for (auto* c : go.getComponents<Collider2D>())
                c->shapeChanged();
            return;
        }
        unsigned v = go.transformVersion();
        if (v != rb->syncedVersion) {
            Vec3 p = go.position();
            rb->body->SetTransform(b2Vec2(p.x, p.y), go.rotation() * kDegToRad);
            // A sleeping body's contacts are not updated; a moved body must be looked at again.
            if (rb->body->GetType() != b2_staticBody) {
                rb->body->SetAwake(true);
                bodiesAwake_.insert(slot);
            }
            rb->syncedVersion = v;
        }
    });
    collidersToSync_.drain([&](std::size_t slot) {
        Collider2D* c = colliders_[slot].get();
        if (!c) return;
        GameObject& go = c->gameObject();
        bool wanted = c->enabled() && go.activeInHierarchy();
        if (!wanted) {
            if (!c->fixtures.empty()) destroyFixtures(*c);
            return;
        }
        unsigned v = go.transformVersion();
        if (c->rebuildPending || v != c->syncedVersion) {
            Vec3 s = go.lossyScale();
            if (c->rebuildPending || s.x != c->builtScale_.x || s.y != c->builtScale_.y) rebuildCollider(*c);
            if (c->ownBody) {
                Vec3 p = go.position();
                c->ownBody->SetTransform(b2Vec2(p.x, p.y), go.rotation() * kDegToRad);
            }
            c->syncedVersion = v;
        }
    });
    for (auto& r : joints_)
        if (r) syncJoint(*r);
}

void Physics::step(float dt) {
    sync();
    world_->Step(dt, 8, 3);
    // Only awake bodies moved. A body leaves the watch when it sleeps, unless Box2D may wake it itself.
    bodiesAwake_.filter([&](std::size_t slot) {
        WrittenPose& written = written_[slot];
        if (!written.body || written.body->GetType() == b2_staticBody) return false;
        b2Body& body = *written.body;
        if (!body.IsAwake()) return wokenByWorld(body);
        if (body.IsEnabled()) {
            const b2Vec2& p = body.GetPosition();
            const float angle = body.GetAngle();
            // An awake body at rest, on an object nothing moved since: the copy would change nothing,
            // and skipping it spares the component, the object and the parents' transforms.
            if (p.x != written.position.x || p.y != written.position.y || angle != written.angle ||
                written.placeChanged) {
                Rigidbody2D* rb = bodies_[slot].get();
                if (!rb) return false;
                // Not counted as a move, so the versions sync() recorded still hold for bodies and colliders.
                rb->gameObject().setPoseFromPhysics({p.x, p.y}, angle * 57.29578f);
                written.position = {p.x, p.y};
                written.angle = angle;
                written.placeChanged = false;
            }
        }
        return true;
    });
    compactLists();
}

std::uint32_t Physics::findPair(const Collider2D& a, const Collider2D& b) const {
    // `a` has the lower id. Walking the shorter list keeps a collider touching many others cheap.
    const auto& list = a.contactPairs.size() <= b.contactPairs.size() ? a.contactPairs : b.contactPairs;
    for (std::uint32_t slot : list) {
        const Pair& p = pairs_[slot];
        if (p.idA == a.id && p.idB == b.id) return slot;
    }
    return kNoPair;
}

void Physics::unlinkPair(Collider2D& c, std::uint32_t at) {
    auto& list = c.contactPairs;
    std::uint32_t moved = list.back();
    list[at] = moved;
    list.pop_back();
    if (at == list.size()) return;
    Pair& m = pairs_[moved];
    (m.idA == c.id ? m.atA : m.atB) = at;
}

void Physics::freePair(std::uint32_t slot) {
    Pair& p = pairs_[slot];
    p.a.reset();
    p.b.reset();
    p.live = false;
    freePairs_.push_back(slot);
}

void Physics::onBegin(Collider2D* a, Collider2D* b) {
    if (!a || !b || a == b) return;
    if (a->id > b->id) std::swap(a, b);
    std::uint32_t slot = findPair(*a, *b);
    if (slot == kNoPair) {
        if (!freePairs_.empty()) {
            slot = freePairs_.back();
            freePairs_.pop_back();
        } else {
            slot = static_cast<std::uint32_t>(pairs_.size());
            pairs_.emplace_back();
        }
        Pair& p = pairs_[slot];
        p.a = a;
        p.b = b;
        p.idA = a->id;
        p.idB = b->id;
        p.atA = static_cast<std::uint32_t>(a->contactPairs.size());
        p.atB = static_cast<std::uint32_t>(b->contactPairs.size());
        p.touching = 0;
        p.fresh = true;
        p.live = true;
        a->contactPairs.push_back(slot);
        b->contactPairs.push_back(slot);
        newPairs_.push_back({orderOf(p), slot});
    }
    ++pairs_[slot].touching;
}

void Physics::onEnd(Collider2D* a, Collider2D* b) {
    if (!a || !b || a == b) return;
    if (a->id > b->id) std::swap(a, b);
    std::uint32_t slot = findPair(*a, *b);
    if (slot != kNoPair && pairs_[slot].touching > 0) --pairs_[slot].touching;
}

Physics::ContactEvents Physics::takeContactEvents() {
    std::vector<ContactEvent> events;
    if (!spareEventBuffers_.empty()) {
        events = std::move(spareEventBuffers_.back());
        spareEventBuffers_.pop_back();
    }
    // New pairs are few; sorting them and merging them into the reported ones keeps the whole order
    // without sorting every pair every step. Ids are never handed out twice, so no two orders tie.
    std::sort(newPairs_.begin(), newPairs_.end(),
              [](const OrderedPair& x, const OrderedPair& y) { return x.order < y.order; });
    orderScratch_.clear();
    auto visit = [&](std::uint32_t slot) {
        Pair& p = pairs_[slot];
        if (!p.live) {
            // Its collider went away and told its partners already.
            freePairs_.push_back(slot);
            return;
        }
        if (p.touching <= 0 || !p.a || !p.b) {
            // A pair that began and ended within one step still gets its begin, then its end.
            if (p.fresh && p.a && p.b)
                events.push_back({ContactEvent::Begin, p.a.get(), p.b.get(), p.idA, p.idB});
            if (p.a && p.b) events.push_back({ContactEvent::End, p.a.get(), p.b.get(), p.idA, p.idB});
            if (Collider2D* a = p.a.get()) unlinkPair(*a, p.atA);
            if (Collider2D* b = p.b.get()) unlinkPair(*b, p.atB);
            freePair(slot);
            return;
        }
        events.push_back(
            {p.fresh ? ContactEvent::Begin : ContactEvent::Persist, p.a.get(), p.b.get(), p.idA, p.idB});
        p.fresh = false;
        orderScratch_.push_back({orderOf(p), slot});
    };
    std::size_t i = 0, j = 0;
    while (i < pairOrder_.size() || j < newPairs_.size()) {
        if (j == newPairs_.size() || (i < pairOrder_.size() && pairOrder_[i].order < newPairs_[j].order))
            visit(pairOrder_[i++].slot);
        else
            visit(newPairs_[j++].slot);
    }
    newPairs_.clear();
    std::swap(pairOrder_, orderScratch_);
    return ContactEvents(*this, std::move(events));
}

std::size_t Physics::bodyCount() const {
    return static_cast<std::size_t>(world_->GetBodyCount());
}

} // namespace engine
