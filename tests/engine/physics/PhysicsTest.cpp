#include "engine/physics/Physics.h"
#include "engine/core/Log.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/CircleCollider2D.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/HingeJoint2D.h"
#include "engine/physics/PolygonCollider2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/scene/Engine.h"
#include "support/Probe.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <array>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <utility>

using engine::GameObject;
using testsupport::runFrames;

/// Loads its scene afresh from its first contact call: everything of the old scene goes at once, while
/// the step's other contact calls are still to come.
class SceneSwapper final : public engine::Component {
    ENGINE_COMPONENT(SceneSwapper)
public:
    void OnContactBegin(engine::Collider2D&) override {
        if (std::exchange(swapped, true)) return;
        engine().loadSceneNow("Triggers");
    }
    static inline bool swapped = false;
};

ENGINE_REGISTER_COMPONENT(SceneSwapper)

void SceneSwapper::describe(engine::TypeBuilder<SceneSwapper>&) {}

namespace {

class PhysicsTest : public testing::Test {
protected:
    void SetUp() override {
        Probe::log().clear();
        engine_ = testsupport::makeEngine({testsupport::fixtures() / "physics"});
        engine_->loadSceneNow("Triggers");
        mover_ = engine_->findByPath("/Mover");
        target_ = engine_->findByPath("/Target");
    }
    /// The contact entries of the mover since the last clear, in order.
    static std::vector<std::string> moverContacts() {
        std::vector<std::string> out;
        for (const auto& e : Probe::log())
            if (e.rfind("Mover:", 0) == 0 && e.find("Step") == std::string::npos &&
                e.find("Frame") == std::string::npos && e.find("Start") == std::string::npos &&
                e.find("Create") == std::string::npos)
                out.push_back(e.substr(6));
        return out;
    }
    std::unique_ptr<engine::Engine> engine_;
    GameObject* mover_ = nullptr;
    GameObject* target_ = nullptr;
};

} // namespace

TEST_F(PhysicsTest, TriggerContactsBeginPersistAndEndAcrossSteps) {
    mover_->getComponent<engine::Rigidbody2D>()->setVelocity({6, 0});
    runFrames(*engine_, 90); // 1.5 s at 6 units/s: through the target and out the other side
    auto c = moverContacts();
    ASSERT_FALSE(c.empty());
    EXPECT_EQ(c.front(), "Begin:Target");
    EXPECT_EQ(c.back(), "End:Target");
    long persists = std::count(c.begin(), c.end(), "Persist:Target");
    EXPECT_GT(persists, 3) << "the overlap lasts several steps";
    EXPECT_EQ(std::count(c.begin(), c.end(), "Begin:Target"), 1);
    // The trigger's own components hear the same story.
    EXPECT_NE(std::find(Probe::log().begin(), Probe::log().end(), "Target:Begin:Mover"), Probe::log().end());
    EXPECT_GT(mover_->position().x, 3.0f) << "a trigger pushes nothing";
}

// A scene load takes the old scene away whole: what goes with it hears no contact ends from partners
// that go too, while an object kept across the load still hears its partner go.
TEST_F(PhysicsTest, ASceneLoadEndsContactsOnlyForWhatStays) {
    mover_->setPosition({0, 0, 0});
    engine_->keepAcrossLoads(mover_);
    runFrames(*engine_, 3);
    ASSERT_EQ(moverContacts().front(), "Begin:Target");
    Probe::log().clear();
    engine_->loadScene("Triggers");
    runFrames(*engine_, 1);
    EXPECT_EQ(std::count(Probe::log().begin(), Probe::log().end(), "Mover:End:Target"), 1);
    EXPECT_EQ(std::count_if(Probe::log().begin(), Probe::log().end(),
                            [](const std::string& e) { return e.rfind("Target:End:", 0) == 0; }),
              0)
        << "the target went with the scene";
}

TEST_F(PhysicsTest, DisablingAColliderEndsItsContactsAndEnablingBeginsThemAgain) {
    mover_->setPosition({0, 0, 0});
    runFrames(*engine_, 3);
    ASSERT_EQ(moverContacts().front(), "Begin:Target");
    Probe::log().clear();
    target_->getComponent<engine::Collider2D>()->setEnabled(false);
    runFrames(*engine_, 3);
    auto c = moverContacts();
    ASSERT_FALSE(c.empty());
    EXPECT_EQ(c.front(), "End:Target");
    EXPECT_EQ(std::count(c.begin(), c.end(), "Persist:Target"), 0);
    Probe::log().clear();
    target_->getComponent<engine::Collider2D>()->setEnabled(true);
    runFrames(*engine_, 3);
    EXPECT_EQ(moverContacts().front(), "Begin:Target");
}

TEST_F(PhysicsTest, DestroyingAPartnerEndsTheContactForTheSurvivor) {
    mover_->setPosition({0, 0, 0});
    runFrames(*engine_, 3);
    Probe::log().clear();
    engine_->destroy(target_);
    runFrames(*engine_, 3);
    auto c = moverContacts();
    ASSERT_FALSE(c.empty());
    EXPECT_EQ(c.back(), "End:Target");
    EXPECT_EQ(std::count(c.begin(), c.end(), "End:Target"), 1);
    EXPECT_EQ(std::count(c.begin(), c.end(), "Begin:Target"), 0);
}

TEST_F(PhysicsTest, SolidCollidersHoldADynamicBodyAndTransformsFollowBodies) {
    mover_->getComponent<engine::Rigidbody2D>()->setVelocity({-6, 0});
    runFrames(*engine_, 60);
    EXPECT_GT(mover_->position().x, -5.0f) << "the edge stops the box";
    EXPECT_LT(mover_->position().x, -4.5f);
}

TEST_F(PhysicsTest, HingeJointAddedAtRunTimeSwingsTheBodyAndRemovalFreesIt) {
    mover_->setPosition({2, 3, 0});
    auto* rb = mover_->getComponent<engine::Rigidbody2D>();
    rb->setFreezeRotation(false);
    auto* hinge = mover_->addComponent<engine::HingeJoint2D>();
    hinge->connectedBody = engine_->findByPath("/Hook")->getComponent<engine::Rigidbody2D>();
    hinge->autoConfigureConnectedAnchor = false;
    hinge->anchor = {-2, 0}; // the hook's centre, seen from the mover
    hinge->connectedAnchor = {0, 0};
    rb->setVelocity({0, 4});
    runFrames(*engine_, 30);
    // Held at the hook's centre: the body circles at radius 2 instead of flying up.
    float r = engine::Vec2::distance(mover_->position().xy(), {0, 3});
    EXPECT_NEAR(r, 2.0f, 0.1f);
    ASSERT_NE(hinge->joint, nullptr);
    engine_->destroy(hinge);
    runFrames(*engine_, 1);
    EXPECT_EQ(mover_->getComponent<engine::HingeJoint2D>(), nullptr);
    engine::Vec2 v = rb->velocity();
    runFrames(*engine_, 30);
    EXPECT_GT(engine::Vec2::distance(mover_->position().xy(), {0, 3}), 2.5f) << "free again, it flies on";
    EXPECT_GT(v.length(), 3.0f);
}

TEST_F(PhysicsTest, HingeLimitsBoundTheRelativeTurnFromTheNearestFullTurnInEitherOrder) {
    // Turned half round from the hook: the bodies' relative turn reads -180 or 180, and the limits (given
    // upper first) ask for 180 give or take a degree, so the joint must hold the body where it is.
    mover_->setPosition({2, 3, 0});
    mover_->setRotation(180.0f);
    auto* rb = mover_->getComponent<engine::Rigidbody2D>();
    rb->setFreezeRotation(false);
    auto* hinge = mover_->addComponent<engine::HingeJoint2D>();
    hinge->connectedBody = engine_->findByPath("/Hook")->getComponent<engine::Rigidbody2D>();
    hinge->autoConfigureConnectedAnchor = false;
    hinge->anchor = {2, 0}; // the hook's centre, seen from the turned mover
    hinge->connectedAnchor = {0, 0};
    hinge->useLimits = true;
    hinge->limits.min = 181.0f;
    hinge->limits.max = 179.0f;
    runFrames(*engine_, 2); // the joint is made at the first physics step
    ASSERT_NE(hinge->joint, nullptr);
    EXPECT_NEAR(hinge->jointAngle(), 180.0f, 0.1f);
    rb->setAngularVelocity(200.0f);
    runFrames(*engine_, 30);
    EXPECT_NEAR(hinge->jointAngle(), 180.0f, 3.0f);
    EXPECT_NEAR(mover_->rotation(), 180.0f, 3.0f) << "held by the limits, not spun round by the push";
}

TEST(PhysicsContacts, AColliderTurnedOffInAContactCallGetsNoFurtherBeginsThatStep) {
    Probe::log().clear();
    auto e = testsupport::makeEngine({testsupport::fixtures() / "physics"});
    e->loadSceneNow("Crowd");
    runFrames(*e, 3);
    long begins = std::count_if(Probe::log().begin(), Probe::log().end(),
                                [](const std::string& s) { return s.rfind("Body:Begin:", 0) == 0; });
    EXPECT_EQ(begins, 1) << "both triggers overlap, but the first call turned the collider off";
}

namespace {

/// Trigger circles swept through a field of static triggers, with contacts checked step by step
/// against a model of which pairs touch.
class ContactOrder : public testing::Test {
protected:
    void SetUp() override {
        Probe::log().clear();
        engine_ = testsupport::makeEngine({testsupport::fixtures() / "physics"});
        engine_->loadSceneNow("Triggers");
    }

    /// A trigger circle with a probe; a dynamic one gets a body, a static one hangs on a body of its own.
    GameObject* addTrigger(const std::string& name, engine::Vec2 at, float radius, engine::Vec2 velocity = {},
                           bool dynamic = false) {
        GameObject* go = engine_->createObject(name);
        go->setPosition({at.x, at.y, 0});
        if (dynamic) go->addComponent<engine::Rigidbody2D>()->setVelocity(velocity);
        auto* circle = go->addComponent<engine::CircleCollider2D>();
        circle->radius = radius;
        circle->isTrigger = true;
        go->addComponent<Probe>()->label = name;
        ids_[name] = circle->id;
        return go;
    }

    using Key = std::pair<unsigned, unsigned>;
    Key keyOf(const std::string& x, const std::string& y) const {
        unsigned a = ids_.at(x), b = ids_.at(y);
        return {std::min(a, b), std::max(a, b)};
    }

    /// The contact entries logged since the last call ("Self:Kind:Other"), split into their parts.
    static std::vector<std::array<std::string, 3>> takeContactLog() {
        std::vector<std::array<std::string, 3>> out;
        for (const auto& e : Probe::log()) {
            auto first = e.find(':');
            auto second = e.find(':', first + 1);
            if (second == std::string::npos) continue;
            std::string kind = e.substr(first + 1, second - first - 1);
            if (kind == "Begin" || kind == "Persist" || kind == "End")
                out.push_back({e.substr(0, first), kind, e.substr(second + 1)});
        }
        Probe::log().clear();
        return out;
    }

    /// One physics step; checks its events against the model and brings the model up to date.
    void step() {
        engine_->input().beginFrame();
        engine_->frame(0.02f);
        auto log = takeContactLog();
        ASSERT_EQ(log.size() % 2, 0u) << "both sides of each event hear it";
        std::map<Key, std::string> seen;
        Key last{0, 0};
        bool persistSeen = false;
        for (std::size_t i = 0; i < log.size(); i += 2) {
            const auto& [self, kind, other] = log[i];
            ASSERT_EQ(log[i + 1][0], other);
            ASSERT_EQ(log[i + 1][1], kind);
            ASSERT_EQ(log[i + 1][2], self);
            EXPECT_EQ(ids_.at(self), keyOf(self, other).first) << "the lower id hears it first";
            Key key = keyOf(self, other);
            bool endOfFreshPair = key == last && kind == "End" && seen[key] == "Begin";
            EXPECT_TRUE(key > last || endOfFreshPair)
                << self << "/" << other << " " << kind << " out of order at step " << steps_;
            last = key;
            if (kind == "Begin") {
                EXPECT_FALSE(touching_.contains(key)) << self << "/" << other << " began twice";
                touching_.insert(key);
                if (persistSeen) beganAmidPersists_ = true;
            } else {
                EXPECT_TRUE(touching_.contains(key))
                    << self << "/" << other << " " << kind << " without a begin";
                if (kind == "End") touching_.erase(key);
                persistSeen = persistSeen || kind == "Persist";
            }
            seen[key] = kind;
            ++events_;
        }
        for (const Key& k : before_)
            EXPECT_TRUE(seen.contains(k)) << "a touching pair went unreported at step " << steps_;
        before_ = touching_;
        ++steps_;
    }

    /// Destroys `name` outside a step: each partner hears one end, in the order of the partners' ids.
    void destroy(const std::string& name) {
        engine_->destroy(engine_->findByPath("/" + name));
        engine_->frame(0.0f);
        auto log = takeContactLog();
        std::vector<unsigned> heard;
        for (const auto& [self, kind, other] : log) {
            EXPECT_EQ(kind, "End");
            EXPECT_EQ(other, name);
            EXPECT_TRUE(touching_.erase(keyOf(self, other))) << self << " heard an end without a contact";
            heard.push_back(ids_.at(self));
        }
        EXPECT_TRUE(std::is_sorted(heard.begin(), heard.end()));
        for (const Key& k : touching_)
            EXPECT_NE(k.first, ids_.at(name)) << name << " left a partner without an end";
        for (const Key& k : touching_)
            EXPECT_NE(k.second, ids_.at(name)) << name << " left a partner without an end";
        ids_.erase(name);
        before_ = touching_;
        destroyedWithPartners_ += heard.size() >= 2;
    }

    /// How many pairs `name` touches now.
    std::size_t partnersOf(const std::string& name) const {
        unsigned id = ids_.at(name);
        return std::count_if(touching_.begin(), touching_.end(),
                             [&](const Key& k) { return k.first == id || k.second == id; });
    }

    std::unique_ptr<engine::Engine> engine_;
    std::map<std::string, unsigned> ids_;
    std::set<Key> touching_, before_;
    int steps_ = 0;
    int events_ = 0;
    bool beganAmidPersists_ = false;
    int destroyedWithPartners_ = 0;
};

} // namespace

TEST_F(ContactOrder, EventsFollowColliderIdsThroughBeginsEndsAndDestructions) {
    // Statics made in a shuffled order, so ids do not follow the way the movers meet them.
    for (int k = 0; k < 18; ++k) {
        int cell = k * 7 % 18;
        addTrigger("S" + std::to_string(cell),
                   {static_cast<float>(cell % 6), -30.0f + static_cast<float>(cell / 6)}, 0.3f);
    }
    // Movers of neighbouring rows overlap each other until their speeds pull them apart.
    for (int row = 0; row < 3; ++row)
        addTrigger("M" + std::to_string(row), {-2.0f, -30.0f + static_cast<float>(row)}, 0.55f,
                   {3.0f + static_cast<float>(row), 0.0f}, true);
    for (int i = 0; i < 60; ++i)
        ASSERT_NO_FATAL_FAILURE(step());
    ASSERT_GE(partnersOf("M0"), 2u);
    // A static the slowest mover is inside, then a mover with several partners.
    for (int cell = 0; cell < 18; ++cell) {
        std::string s = "S" + std::to_string(cell);
        if (ids_.contains(s) && touching_.contains(keyOf(s, "M0"))) {
            destroy(s);
            break;
        }
    }
    std::string busiest = "M0";
    for (const char* m : {"M1", "M2"})
        if (partnersOf(m) > partnersOf(busiest)) busiest = m;
    destroy(busiest);
    // A late static, with the highest id, in the way of whichever movers are left.
    addTrigger("Late", {4.5f, -30.0f}, 0.6f);
    for (int i = 0; i < 200; ++i)
        ASSERT_NO_FATAL_FAILURE(step());

    EXPECT_TRUE(touching_.empty()) << "every mover has left the field";
    EXPECT_TRUE(beganAmidPersists_) << "some pairs began between pairs that went on";
    EXPECT_GE(destroyedWithPartners_, 1);
    EXPECT_GT(events_, 200);
}

TEST_F(PhysicsTest, DestroyingTheConnectedBodyRemovesTheHingeAndFreesTheOtherBody) {
    mover_->setPosition({2, 3, 0});
    auto* rb = mover_->getComponent<engine::Rigidbody2D>();
    rb->setFreezeRotation(false);
    auto* hinge = mover_->addComponent<engine::HingeJoint2D>();
    hinge->connectedBody = engine_->findByPath("/Hook")->getComponent<engine::Rigidbody2D>();
    hinge->autoConfigureConnectedAnchor = false;
    hinge->anchor = {-2, 0};
    rb->setVelocity({0, 4});
    runFrames(*engine_, 30);
    ASSERT_NE(hinge->joint, nullptr);
    engine_->destroy(engine_->findByPath("/Hook"));
    runFrames(*engine_, 1);
    EXPECT_EQ(hinge->joint, nullptr) << "the hinge went with the hook's body";
    runFrames(*engine_, 30);
    EXPECT_EQ(hinge->joint, nullptr) << "and is not made again without it";
    EXPECT_GT(engine::Vec2::distance(mover_->position().xy(), {0, 3}), 2.5f) << "free again, it flies on";
    engine_->destroy(mover_);
    runFrames(*engine_, 1);
}

// Loading a scene at once replaces every object while the frame still walks them; from a contact call
// it left the step's other events to colliders that no longer existed. That is refused: the program
// stops, saying to load the scene at the end of the frame instead.
TEST_F(PhysicsTest, ASceneLoadedAtOnceFromAContactCallStopsTheProgramSayingToLoadItAtTheFrameEnd) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    SceneSwapper::swapped = false;
    target_->addComponent<SceneSwapper>();
    mover_->setPosition({0, 0, 0});
    EXPECT_DEATH(runFrames(*engine_, 3),
                 "loadSceneNow .*inside a frame call loadScene, which loads the scene "
                 "when the frame ends");
}

// A batch of contact events knows which of its colliders went after it was made (a scene loaded at
// once between frames takes them all), so whoever walks it can skip their events; colliders kept
// across the load still count.
TEST_F(PhysicsTest, ABatchOfContactEventsTellsWhichOfItsCollidersWentSinceItWasMade) {
    mover_->setPosition({0, 0, 0});
    std::vector<GameObject*> kept;
    for (const char* name : {"Late1", "Late2"}) {
        GameObject* o = engine_->createObject(name);
        o->setPosition({10, 10, 0});
        o->addComponent<engine::Rigidbody2D>();
        o->addComponent<engine::CircleCollider2D>()->isTrigger = true;
        engine_->keepAcrossLoads(o);
        kept.push_back(o);
    }
    engine_->physics().step(engine_->time().fixedDeltaTime());
    const auto events = engine_->physics().takeContactEvents();
    // Which events are the kept pair's, found while every collider still exists.
    std::vector<bool> ofTheKept;
    for (const auto& e : events) {
        EXPECT_TRUE(events.live(e));
        ofTheKept.push_back(std::find(kept.begin(), kept.end(), &e.a->gameObject()) != kept.end());
    }
    ASSERT_EQ(std::count(ofTheKept.begin(), ofTheKept.end(), true), 1) << "the kept triggers began touching";
    ASSERT_GT(std::count(ofTheKept.begin(), ofTheKept.end(), false), 0)
        << "the mover began touching the target";

    engine_->loadSceneNow("Triggers");
    for (std::size_t i = 0; i < events.size(); ++i)
        EXPECT_EQ(events.live(events[i]), ofTheKept[i]) << "event " << i;
}

// A body at rest under a body that physics moves: its own pose is copied back only when something
// moved, and its parent's copy is such a move, so it stays where its body is.
TEST_F(PhysicsTest, ABodyAtRestUnderAMovingBodyStaysWhereItsBodyIs) {
    GameObject* rider = engine_->createObject("Rider", mover_);
    rider->setPosition({-3, 2, 0});
    rider->addComponent<engine::Rigidbody2D>();
    mover_->getComponent<engine::Rigidbody2D>()->setVelocity({3, 0});
    runFrames(*engine_, 2);
    ASSERT_NE(rider->getComponent<engine::Rigidbody2D>()->body, nullptr);
    for (int i = 0; i < 15; ++i) {
        runFrames(*engine_, 1);
        EXPECT_NEAR(rider->position().x, -3.0f, 1e-4f) << "frame " << i;
        EXPECT_NEAR(rider->position().y, 2.0f, 1e-4f) << "frame " << i;
    }
    EXPECT_GT(mover_->position().x, -2.5f) << "the parent moved on";
}

TEST_F(PhysicsTest, AContactBatchKeepsItsEventsWhileLaterStepsAreTaken) {
    // Contact calls may run anything, even another step; the batch being walked must not change.
    mover_->setPosition({0, 0, 0});
    runFrames(*engine_, 3);
    engine::Physics& physics = engine_->physics();
    physics.step(0.02f);
    auto held = physics.takeContactEvents();
    mover_->setPosition({3, 3, 0});
    physics.step(0.02f);
    {
        auto next = physics.takeContactEvents();
        ASSERT_EQ(next.size(), 1u);
        EXPECT_EQ(next[0].kind, engine::Physics::ContactEvent::End);
    }
    physics.step(0.02f);
    EXPECT_TRUE(physics.takeContactEvents().empty());
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(held[0].kind, engine::Physics::ContactEvent::Persist);
    std::set<engine::GameObject*> sides{&held[0].a->gameObject(), &held[0].b->gameObject()};
    EXPECT_EQ(sides, (std::set<engine::GameObject*>{mover_, target_}));
}

// Box2D weighs every shape of a dynamic body in floats and stops the program when that fails: a shape
// too large, too small for how far it lies from its body's origin, or of no area. Such a shape is left
// out with one warning naming its object, and the body moves on without it; a shape just inside the
// range is kept. A polygon of points closer than Box2D merges stopped it on any body.
TEST_F(PhysicsTest, ShapesThePhysicsCannotWeighAreLeftOutWithOneWarningEach) {
    struct Case {
        const char* what;
        std::function<engine::Collider2D*(GameObject&)> add;
        bool bodyless;       // on a static body of its own, not a dynamic one
        const char* warning; // null: the shape is kept (or, for a degenerate outline, dropped unsaid)
    };
    const Case cases[] = {
        {"a circle at 10,000 times its radius",
         [](GameObject& o) {
             auto* c = o.addComponent<engine::CircleCollider2D>();
             c->radius = 1;
             c->offset = {1e4f, 0};
             return c;
         },
         false, "it lies too far from its body's origin for its size"},
        {"a circle at 200 times its radius",
         [](GameObject& o) {
             auto* c = o.addComponent<engine::CircleCollider2D>();
             c->radius = 1;
             c->offset = {200, 0};
             return c;
         },
         false, nullptr},
        {"a circle on a scale of 3e38",
         [](GameObject& o) {
             o.setLocalScale({3e38f, 3e38f, 1});
             return o.addComponent<engine::CircleCollider2D>();
         },
         false, "it is too large"},
        {"a box at 1e19",
         [](GameObject& o) {
             auto* c = o.addComponent<engine::BoxCollider2D>();
             c->size = {1, 1};
             c->offset = {1e19f, 0};
             return c;
         },
         false, "it has no area"},
        {"a polygon far off",
         [](GameObject& o) {
             auto* c = o.addComponent<engine::PolygonCollider2D>();
             c->points = {{1e5f, 0}, {1e5f, 1}, {100001, 0}};
             return c;
         },
         false, "it lies too far from its body's origin for its size"},
        {"a polygon reaching 3e38",
         [](GameObject& o) {
             auto* c = o.addComponent<engine::PolygonCollider2D>();
             c->points = {{0, 0}, {3e38f, 0}, {0, 3e38f}};
             return c;
         },
         true, "it reaches further than 1e15 from its object"},
        {"a polygon of two points 2 mm apart",
         [](GameObject& o) {
             auto* c = o.addComponent<engine::PolygonCollider2D>();
             c->points = {{0, 0}, {0.002f, 0}, {0, 100}};
             return c;
         },
         true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameObject* o = engine_->createObject("Odd");
        if (!c.bodyless) o->addComponent<engine::Rigidbody2D>();
        engine::LogCapture log;
        engine::Collider2D* collider = c.add(*o);
        runFrames(*engine_, 3);
        collider->shapeChanged();
        runFrames(*engine_, 3);
        if (c.warning) {
            ASSERT_EQ(log.warnings().size(), 1u) << "said once, however often it is rebuilt";
            EXPECT_NE(log.warnings()[0].find("on /Odd: a shape is left out of the physics, as " +
                                             std::string(c.warning)),
                      std::string::npos)
                << log.warnings()[0];
            EXPECT_TRUE(collider->fixtures.empty());
        } else {
            EXPECT_TRUE(log.warnings().empty()) << log.warnings()[0];
        }
        engine_->destroy(o);
        runFrames(*engine_, 1);
    }
}

// Scene data cannot join a hinge to its own body (the load refuses it), but code can: the hinge holds
// nothing and says so once, where Box2D stopped the program.
TEST_F(PhysicsTest, AHingeCodeJoinsToItsOwnBodyHoldsNothingAndSaysSoOnce) {
    engine::LogCapture log;
    auto* hinge = mover_->addComponent<engine::HingeJoint2D>();
    hinge->connectedBody = mover_->getComponent<engine::Rigidbody2D>();
    runFrames(*engine_, 10);
    EXPECT_EQ(hinge->joint, nullptr);
    ASSERT_EQ(log.warnings().size(), 1u);
    EXPECT_NE(log.warnings()[0].find("HingeJoint2D on /Mover: its connectedBody is its own body"),
              std::string::npos);
    hinge->connectedBody = engine_->findByPath("/Hook")->getComponent<engine::Rigidbody2D>();
    hinge->dirty = true;
    runFrames(*engine_, 1);
    EXPECT_NE(hinge->joint, nullptr) << "joined to another body, it holds";
}
