/*
 * Rebuilds the bodies and fixtures of a source Box2D world in a second world of its own and steps
 * that one beside it. The constructor takes the copy once and fills `copies_`, which leads from a
 * source body to its copy, and `followed_`, the pairs that `step` brings into line before it
 * advances the world. The followed source bodies are read through raw pointers at every step, so
 * they must stay alive as long as `step` is called.
 */
#include "engine/physics/BareWorld.h"

#include <box2d/box2d.h>

struct BareWorld::Listener final : b2ContactListener {
    void BeginContact(b2Contact*) override { ++begun; }
    void EndContact(b2Contact*) override { ++ended; }
    long begun = 0;
    long ended = 0;
};

namespace {

/// Adds a copy of `f` to `body`; chain shapes own their vertices, so they are rebuilt from them.
void copyFixture(const b2Fixture& f, b2Body& body) {
    b2FixtureDef def;
    def.density = f.GetDensity();
    def.friction = f.GetFriction();
    def.restitution = f.GetRestitution();
    def.isSensor = f.IsSensor();
    def.filter = f.GetFilterData();
    const b2Shape* shape = f.GetShape();
    switch (shape->GetType()) {
    case b2Shape::e_circle: {
        // `CreateFixture` clones the shape it is given, so here and in the cases below `def.shape`
        // may point at a local that ends with its block.
        b2CircleShape s = *static_cast<const b2CircleShape*>(shape);
        def.shape = &s;
        body.CreateFixture(&def);
        break;
    }
    case b2Shape::e_polygon: {
        b2PolygonShape s = *static_cast<const b2PolygonShape*>(shape);
        def.shape = &s;
        body.CreateFixture(&def);
        break;
    }
    case b2Shape::e_edge: {
        b2EdgeShape s = *static_cast<const b2EdgeShape*>(shape);
        def.shape = &s;
        body.CreateFixture(&def);
        break;
    }
    case b2Shape::e_chain: {
        const auto* src = static_cast<const b2ChainShape*>(shape);
        b2ChainShape s;
        // The vertices before and after the chain are passed on because Box2D uses them to smooth
        // collisions at its ends. A loop of 4 corners is stored as 5 vertices, the first repeated
        // at the end, so it comes out closed again.
        s.CreateChain(src->m_vertices, src->m_count, src->m_prevVertex, src->m_nextVertex);
        def.shape = &s;
        body.CreateFixture(&def);
        break;
    }
    default:
        break;
    }
}

} // namespace

BareWorld::BareWorld(b2World& source, const std::vector<b2Body*>& followed)
    : world_(std::make_unique<b2World>(source.GetGravity())), listener_(std::make_unique<Listener>()) {
    world_->SetContactListener(listener_.get());
    // Box2D lists bodies newest first; made in the order the source made them, the copies are listed,
    // laid out in memory and put in the broad phase as the originals are, so both worlds walk alike.
    std::vector<b2Body*> made;
    for (b2Body* b = source.GetBodyList(); b; b = b->GetNext())
        made.push_back(b);
    for (auto it = made.rbegin(); it != made.rend(); ++it) {
        b2Body* b = *it;
        b2BodyDef def;
        def.type = b->GetType();
        def.position = b->GetPosition();
        def.angle = b->GetAngle();
        def.linearVelocity = b->GetLinearVelocity();
        def.angularVelocity = b->GetAngularVelocity();
        def.linearDamping = b->GetLinearDamping();
        def.angularDamping = b->GetAngularDamping();
        def.allowSleep = b->IsSleepingAllowed();
        def.awake = b->IsAwake();
        def.fixedRotation = b->IsFixedRotation();
        def.bullet = b->IsBullet();
        def.enabled = b->IsEnabled();
        def.gravityScale = b->GetGravityScale();
        b2Body* copy = world_->CreateBody(&def);
        copies_[b] = copy;
        // A body listed twice in `followed` gets two pairs; one that is not in the source world
        // gets none.
        for (b2Body* f : followed)
            if (f == b) followed_.emplace_back(b, copy);
        // Fixtures are listed newest first too.
        std::vector<const b2Fixture*> fixtures;
        for (const b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext())
            fixtures.push_back(f);
        for (auto f = fixtures.rbegin(); f != fixtures.rend(); ++f) {
            copyFixture(**f, *copy);
            ++fixtures_;
        }
    }
}

BareWorld::~BareWorld() {
    // Members are destroyed in reverse order, so `listener_` goes before `world_`; detaching it
    // first keeps the world from holding a pointer to a freed listener.
    world_->SetContactListener(nullptr);
}

void BareWorld::step(float dt) {
    for (auto [original, copy] : followed_) {
        copy->SetTransform(original->GetPosition(), original->GetAngle());
        copy->SetLinearVelocity(original->GetLinearVelocity());
        // A zero velocity wakes nothing in Box2D, so a follower whose original stands still is
        // woken here.
        copy->SetAwake(true);
    }
    world_->Step(dt, 8, 3);
}

b2Body* BareWorld::copyOf(const b2Body* original) const {
    auto it = copies_.find(original);
    return it == copies_.end() ? nullptr : it->second;
}

void BareWorld::moveCopy(b2Body* copy, float x, float y, float angle) {
    copy->SetTransform(b2Vec2(x, y), angle);
    copy->SetAwake(true);
}

void BareWorld::destroyCopy(b2Body* copy) {
    world_->DestroyBody(copy);
}

int BareWorld::bodies() const {
    return world_->GetBodyCount();
}

int BareWorld::contacts() const {
    return world_->GetContactCount();
}

// Static bodies can carry the awake flag too, so the type is checked as well; the test adds 0 or 1
// per body.
int BareWorld::awakeBodies() const {
    int n = 0;
    for (const b2Body* b = world_->GetBodyList(); b; b = b->GetNext())
        n += b->IsAwake() && b->GetType() != b2_staticBody;
    return n;
}

long BareWorld::contactsBegun() const {
    return listener_->begun;
}
