/*
 * Mirrors the scene's bodies, colliders and hinges into a Box2D world and brings the simulated
 * poses back. Adding a component only registers it; sync() later creates the Box2D objects, bodies
 * first, then fixtures, then joints, as each depends on the one before. step() runs sync(),
 * advances the world and writes the poses back. Meanwhile the listener counts touching trigger
 * fixtures in pairs_, which takeContactEvents() turns into events after the step. Transform
 * versions tell moves made by the scene from those made by physics.
 */
#include "platform/Physics.h"

#include "platform/Collider2D.h"
#include "platform/GameObject.h"
#include "platform/HingeJoint2D.h"
#include "platform/Log.h"
#include "platform/Rigidbody2D.h"

#include <algorithm>
#include <box2d/box2d.h>
#include <cmath>

namespace engine {

namespace {
constexpr float kDegToRad = 1.0f / 57.29578f;

// Relies on the pointer that rebuildCollider() stores in every fixture it builds.
Collider2D* colliderOf(b2Fixture* f) {
    return reinterpret_cast<Collider2D*>(f->GetUserData().pointer);
}

// Any string other than "static" or "kinematic" gives a dynamic body.
b2BodyType toB2(const std::string& type) {
    if (type == "static") return b2_staticBody;
    if (type == "kinematic") return b2_kinematicBody;
    return b2_dynamicBody;
}
} // namespace

// Forwards only contacts that involve a sensor. Box2D calls this during a step, while the world is
// locked, and also when fixtures are destroyed, so the handlers just update counts and never touch
// bodies or fixtures.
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
    // The world frees every body, fixture and joint; components that outlive it must not touch theirs.
    for (auto& r : bodies_)
        if (r) r->body = nullptr;
    for (auto& c : colliders_)
        if (c) {
            c->fixtures.clear();
            c->ownBody = nullptr;
            c->attachedBody = nullptr;
        }
    for (auto& j : joints_)
        if (j) j->joint = nullptr;
    // listener_ is declared after world_ and is therefore destroyed first; the world must not keep
    // a pointer to it.
    world_->SetContactListener(nullptr);
}

void Physics::addBody(Rigidbody2D& rb) {
    bodies_.push_back(&rb);
}

void Physics::removeBody(Rigidbody2D& rb) {
    // Fixtures go before the body, since destroying the body would free them and leave dangling
    // pointers in the collider. The rb.body test keeps colliders without a body from matching a
    // null one.
    for (auto& c : colliders_)
        if (c && c->attachedBody == rb.body && rb.body) {
            destroyFixtures(*c);
            // Without its body the collider goes back to a static body of its own.
            c->shapeChanged();
        }
    // Box2D destroys a body's joints along with it, so they are removed here first and their
    // pointers cleared. Marking them dirty makes syncJoint() build them anew if both bodies exist
    // again.
    for (auto& j : joints_)
        if (j && j->joint && (j->joint->GetBodyA() == rb.body || j->joint->GetBodyB() == rb.body)) {
            world_->DestroyJoint(j->joint);
            j->joint = nullptr;
            j->dirty = true;
        }
    if (rb.body) world_->DestroyBody(rb.body);
    rb.body = nullptr;
    std::erase_if(bodies_, [&](const Ref<Rigidbody2D>& r) { return !r || r.get() == &rb; });
}

void Physics::setBodyEnabled(Rigidbody2D& rb, bool enabled) {
    // Before the first sync there is no body to change; sync() then takes the enabled state from
    // the component and its object.
    if (rb.body) rb.body->SetEnabled(enabled);
}

void Physics::addCollider(Collider2D& c) {
    // Ids rise in order of registration and are the key of pairs_, which makes the event order
    // independent of memory addresses.
    c.id = nextColliderId_++;
    colliders_.push_back(&c);
}

void Physics::removeCollider(Collider2D& c) {
    destroyFixtures(c);
    // The collider is going away for good: its partners hear of the end now, while both still exist.
    for (auto it = pairs_.begin(); it != pairs_.end();) {
        Pair& p = it->second;
        if (p.a.get() == &c || p.b.get() == &c) {
            // A fresh pair has not been reported as begun, so it gets no end either.
            if (p.a && p.b && !p.fresh && endHandler_) endHandler_(*p.a, *p.b);
            it = pairs_.erase(it);
        } else {
            ++it;
        }
    }
    if (c.ownBody) world_->DestroyBody(c.ownBody);
    c.ownBody = nullptr;
    std::erase_if(colliders_, [&](const Ref<Collider2D>& r) { return !r || r.get() == &c; });
}

void Physics::addJoint(HingeJoint2D& j) {
    joints_.push_back(&j);
}

void Physics::removeJoint(HingeJoint2D& j) {
    if (j.joint) world_->DestroyJoint(j.joint);
    j.joint = nullptr;
    std::erase_if(joints_, [&](const Ref<HingeJoint2D>& r) { return !r || r.get() == &j; });
}

void Physics::destroyFixtures(Collider2D& c) {
    // Box2D reports the end of every touching contact of these fixtures through the listener.
    if (c.attachedBody)
        for (b2Fixture* f : c.fixtures)
            c.attachedBody->DestroyFixture(f);
    c.fixtures.clear();
    c.attachedBody = nullptr;
}

// Drops the old fixtures and builds new ones on the object's rigid body, or on a static body owned
// by the collider when there is none. The contact counts fall to zero and rise again in the next
// step, so a pair that still touches then continues without an end and a new begin.
void Physics::rebuildCollider(Collider2D& c) {
    destroyFixtures(c);
    GameObject& go = c.gameObject();
    if (!c.enabled() || !go.activeInHierarchy()) return;
    b2Body* body = nullptr;
    auto* rb = go.getComponent<Rigidbody2D>();
    if (rb && rb->body) {
        body = rb->body;
        // The old fixtures were removed above, so the collider's static body is empty and no
        // longer needed.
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
        // Must be set before the next step, because the listener finds the collider through it.
        f->GetUserData().pointer = reinterpret_cast<uintptr_t>(&c);
        f->SetSensor(c.isTrigger);
    }
    c.attachedBody = body;
    // sync() compares against this scale to decide whether a later move needs new shapes.
    c.builtScale_ = scale;
    c.rebuildPending = false;
    // A sleeping body would not respond to its new shapes until something woke it.
    if (body->GetType() == b2_dynamicBody) body->SetAwake(true);
}

// Creates, keeps or removes the Box2D joint to match the component. It needs both bodies, so
// sync() calls it after creating them; if either is missing, the joint is removed and can return
// in a later sync.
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
    // An unchanged joint is kept, because rebuilding it would take a new reference angle from the
    // current pose.
    if (j.joint && !j.dirty) return;
    if (j.joint) world_->DestroyJoint(j.joint);
    b2RevoluteJointDef def;
    def.bodyA = own->body;
    def.bodyB = other->body;
    Vec3 s = j.gameObject().lossyScale();
    // Box2D bodies have no scale, so it is applied to the anchor: 0.5 on an object scaled by 2
    // becomes 1.
    def.localAnchorA.Set(j.anchor.x * s.x, j.anchor.y * s.y);
    if (j.autoConfigureConnectedAnchor) {
        // Maps the anchor through world space into the other body's frame, so both anchors
        // coincide when the joint is made.
        b2Vec2 world = own->body->GetWorldPoint(def.localAnchorA);
        def.localAnchorB = other->body->GetLocalPoint(world);
    } else {
        Vec3 os = other->gameObject().lossyScale();
        def.localAnchorB.Set(j.connectedAnchor.x * os.x, j.connectedAnchor.y * os.y);
    }
    // Makes the joint angle zero in the current pose, so the limits below are measured from the
    // pose at creation.
    def.referenceAngle = other->body->GetAngle() - own->body->GetAngle();
    def.enableLimit = j.useLimits;
    // Passed as given: a lower limit above the upper one is the caller's to decide.
    def.lowerAngle = j.limits.min * kDegToRad;
    def.upperAngle = j.limits.max * kDegToRad;
    // The two joined bodies make no contacts with each other, trigger contacts included.
    def.collideConnected = false;
    j.joint = world_->CreateJoint(&def);
    j.dirty = false;
}

void Physics::sync() {
    for (auto& r : bodies_) {
        Rigidbody2D* rb = r.get();
        if (!rb) continue;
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
            // Together with the world's zero gravity, this means Box2D itself pulls no body
            // downwards.
            def.gravityScale = 0.0f;
            def.enabled = go.activeInHierarchy() && rb->enabled();
            rb->body = world_->CreateBody(&def);
            // The body was just placed from this transform, so the next sync need not move it
            // again.
            rb->syncedVersion = go.transformVersion();
            // Colliders that were on a static body of their own move onto this one.
            for (auto* c : go.getComponents<Collider2D>())
                c->shapeChanged();
            continue;
        }
        unsigned v = go.transformVersion();
        // step() stores the version after writing a pose back, so a difference here means that
        // something else moved the object.
        if (v != rb->syncedVersion) {
            Vec3 p = go.position();
            rb->body->SetTransform(b2Vec2(p.x, p.y), go.rotation() * kDegToRad);
            // A sleeping body's contacts are not updated; a moved body must be looked at again.
            if (rb->body->GetType() != b2_staticBody) rb->body->SetAwake(true);
            rb->syncedVersion = v;
        }
    }
    for (auto& r : colliders_) {
        Collider2D* c = r.get();
        if (!c) continue;
        GameObject& go = c->gameObject();
        bool wanted = c->enabled() && go.activeInHierarchy();
        if (!wanted) {
            // Only the fixtures go; a static body of the collider's own stays and is reused when
            // the collider comes back.
            if (!c->fixtures.empty()) destroyFixtures(*c);
            continue;
        }
        // Everything that changes which body a collider hangs on or what its shape is calls
        // shapeChanged(), so a step only looks at colliders that asked or whose object moved.
        unsigned v = go.transformVersion();
        if (c->rebuildPending || v != c->syncedVersion) {
            Vec3 s = go.lossyScale();
            // A plain move keeps the fixtures. They are rebuilt on request or when the x or y
            // scale differs from the one they were built with; z plays no part.
            if (c->rebuildPending || s.x != c->builtScale_.x || s.y != c->builtScale_.y) rebuildCollider(*c);
            // A static body of the collider's own has no rigid body to move it, so it has to
            // follow the object here.
            if (c->ownBody) {
                Vec3 p = go.position();
                c->ownBody->SetTransform(b2Vec2(p.x, p.y), go.rotation() * kDegToRad);
            }
            c->syncedVersion = v;
        }
    }
    for (auto& r : joints_)
        if (r) syncJoint(*r);
}

void Physics::step(float dt) {
    sync();
    // Runs 8 velocity and 3 position iterations; more would make joints and contacts stiffer at a
    // higher cost.
    world_->Step(dt, 8, 3);
    for (auto& r : bodies_) {
        Rigidbody2D* rb = r.get();
        if (!rb || !rb->body || rb->body->GetType() == b2_staticBody || !rb->body->IsEnabled()) continue;
        if (!rb->body->IsAwake()) continue;
        const b2Vec2& p = rb->body->GetPosition();
        // Box2D works in radians and the scene in degrees: an angle of 1.5708 is written back as
        // about 90.
        rb->gameObject().setPoseFromPhysics({p.x, p.y}, rb->body->GetAngle() * 57.29578f);
        // Without this, the next sync would take the physics move for a scene change, set the
        // transform again and wake the body.
        rb->syncedVersion = rb->gameObject().transformVersion();
    }
    // Colliders on a rigid body moved along with it and need no check in the next sync. Those with
    // a static body of their own are left out, so that sync() still notices a move and updates
    // that body.
    for (auto& r : colliders_)
        if (r && r->attachedBody && !r->ownBody) r->syncedVersion = r->gameObject().transformVersion();
    // Entries whose component is gone are dropped only after the loops, which skip them through
    // their null checks.
    std::erase_if(bodies_, [](const Ref<Rigidbody2D>& r) { return !r; });
    std::erase_if(colliders_, [](const Ref<Collider2D>& r) { return !r; });
    std::erase_if(joints_, [](const Ref<HingeJoint2D>& r) { return !r; });
}

void Physics::onBegin(Collider2D* a, Collider2D* b) {
    if (!a || !b) return;
    // Sorting by id gives both orders one entry: colliders 7 and 3 are stored under {3, 7}.
    if (a->id > b->id) std::swap(a, b);
    Pair& p = pairs_[{a->id, b->id}];
    if (p.touching == 0 && !p.a) {
        p.a = a;
        p.b = b;
        p.fresh = true;
    }
    // Counts fixture contacts, not colliders: if two fixtures touch and one leaves, the count goes
    // from 2 to 1 and the pair goes on.
    ++p.touching;
}

void Physics::onEnd(Collider2D* a, Collider2D* b) {
    if (!a || !b) return;
    if (a->id > b->id) std::swap(a, b);
    auto it = pairs_.find({a->id, b->id});
    // The entry stays at zero so that takeContactEvents() can report the end, or a new contact can
    // revive it before then.
    if (it != pairs_.end() && it->second.touching > 0) --it->second.touching;
}

// Call it once after each step, since every call reports a touching pair again. A pair that
// touches in steps 1 to 3 and parts in step 4 yields Begin, Persist, Persist, End. The map's id
// order fixes the order of events.
std::vector<Physics::ContactEvent> Physics::takeContactEvents() {
    std::vector<ContactEvent> events;
    for (auto it = pairs_.begin(); it != pairs_.end();) {
        Pair& p = it->second;
        // A pair with a collider that no longer exists is erased without any event.
        if (p.touching <= 0 || !p.a || !p.b) {
            // A pair that began and ended within one step still gets its begin, then its end.
            if (p.fresh && p.a && p.b) events.push_back({ContactEvent::Begin, p.a, p.b});
            if (p.a && p.b) events.push_back({ContactEvent::End, p.a, p.b});
            it = pairs_.erase(it);
            continue;
        }
        events.push_back({p.fresh ? ContactEvent::Begin : ContactEvent::Persist, p.a, p.b});
        // From now on the pair reports Persist, and removeCollider() will send its end to the
        // handler.
        p.fresh = false;
        ++it;
    }
    return events;
}

std::size_t Physics::bodyCount() const {
    // Includes the static bodies made for colliders without a rigid body, so it can exceed the
    // number of Rigidbody2D components.
    return static_cast<std::size_t>(world_->GetBodyCount());
}

} // namespace engine
