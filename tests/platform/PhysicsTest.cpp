/*
 * Checks contacts, solid collisions and hinge joints by running real physics scenes for a number
 * of frames. Probe components write what they are told into one shared log, and the contact tests
 * read the order and number of entries from it. Most tests move or push the mover of the
 * "Triggers" scene, clear the log between phases and look only at what came after. The last test
 * uses the "Crowd" scene with its own engine.
 */
#include "platform/Collider2D.h"
#include "platform/Engine.h"
#include "platform/HingeJoint2D.h"
#include "platform/Rigidbody2D.h"
#include "support/Probe.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <gtest/gtest.h>

using engine::GameObject;
using testsupport::runFrames;

namespace {

class PhysicsTest : public testing::Test {
protected:
    void SetUp() override {
        // The log is shared by all tests, so entries of an earlier one would otherwise be counted
        // here.
        Probe::log().clear();
        engine_ = testsupport::makeEngine({testsupport::fixtures() / "physics"});
        engine_->loadSceneNow("Triggers");
        // Both pointers belong to the engine's scene, so they are valid only until the object is
        // destroyed.
        mover_ = engine_->findByPath("/Mover");
        target_ = engine_->findByPath("/Target");
    }
    /// The contact entries of the mover since the last clear, in order.
    static std::vector<std::string> moverContacts() {
        std::vector<std::string> out;
        // An entry reads like "Mover:Begin:Target"; dropping the first 6 characters leaves
        // "Begin:Target". The excluded words are searched for in the whole entry, so a partner
        // whose name contained "Step", "Frame", "Start" or "Create" would be filtered out as well.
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
    // Only a lower limit is set, because the number of steps within the overlap depends on sizes
    // and step length. Begin, in contrast, must come exactly once.
    long persists = std::count(c.begin(), c.end(), "Persist:Target");
    EXPECT_GT(persists, 3) << "the overlap lasts several steps";
    EXPECT_EQ(std::count(c.begin(), c.end(), "Begin:Target"), 1);
    // The trigger's own components hear the same story.
    EXPECT_NE(std::find(Probe::log().begin(), Probe::log().end(), "Target:Begin:Mover"), Probe::log().end());
    EXPECT_GT(mover_->position().x, 3.0f) << "a trigger pushes nothing";
}

TEST_F(PhysicsTest, DisablingAColliderEndsItsContactsAndEnablingBeginsThemAgain) {
    // Puts the mover straight onto the target. The contact is only noticed when physics steps,
    // hence the frames that follow.
    mover_->setPosition({0, 0, 0});
    runFrames(*engine_, 3);
    ASSERT_EQ(moverContacts().front(), "Begin:Target");
    // Cleared so that the next entries can only stem from turning the collider off.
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
    // target_ points to a destroyed object from here on, so the checks below use the log alone.
    // The End has to come once, with no new Begin.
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
    // In this second the box would cover 6 units if nothing stopped it. The position read is that
    // of the object, so the check also shows that it follows its body.
    runFrames(*engine_, 60);
    EXPECT_GT(mover_->position().x, -5.0f) << "the edge stops the box";
    EXPECT_LT(mover_->position().x, -4.5f);
}

TEST_F(PhysicsTest, HingeJointAddedAtRunTimeSwingsTheBodyAndRemovalFreesIt) {
    mover_->setPosition({2, 3, 0});
    auto* rb = mover_->getComponent<engine::Rigidbody2D>();
    // The anchor lies 2 units off the body's centre, so the body can circle the hook only if it is
    // free to turn.
    rb->setFreezeRotation(false);
    auto* hinge = mover_->addComponent<engine::HingeJoint2D>();
    hinge->connectedBody = engine_->findByPath("/Hook")->getComponent<engine::Rigidbody2D>();
    hinge->autoConfigureConnectedAnchor = false;
    hinge->anchor = {-2, 0}; // the hook's centre, seen from the mover
    hinge->connectedAnchor = {0, 0};
    // At right angles to the arm, so the push goes into the swing. In 30 frames at 4 units/s the
    // body covers about 2 units of arc.
    rb->setVelocity({0, 4});
    runFrames(*engine_, 30);
    // Held at the hook's centre: the body circles at radius 2 instead of flying up.
    float r = engine::Vec2::distance(mover_->position().xy(), {0, 3});
    EXPECT_NEAR(r, 2.0f, 0.1f);
    // Makes sure a real joint was created before its removal is tested.
    ASSERT_NE(hinge->joint, nullptr);
    // Removes only the joint component; the body stays and is expected to keep its speed.
    engine_->destroy(hinge);
    runFrames(*engine_, 1);
    EXPECT_EQ(mover_->getComponent<engine::HingeJoint2D>(), nullptr);
    engine::Vec2 v = rb->velocity();
    // At about 4 units/s the body leaves the circle on a tangent and covers 2 units in 0.5 s. That
    // puts it near 2.8 units from the hook, beyond the 2.5 asked for.
    runFrames(*engine_, 30);
    EXPECT_GT(engine::Vec2::distance(mover_->position().xy(), {0, 3}), 2.5f) << "free again, it flies on";
    EXPECT_GT(v.length(), 3.0f);
}

TEST(PhysicsContacts, AColliderTurnedOffInAContactCallGetsNoFurtherBeginsThatStep) {
    Probe::log().clear();
    auto e = testsupport::makeEngine({testsupport::fixtures() / "physics"});
    e->loadSceneNow("Crowd");
    runFrames(*e, 3);
    // Counts the Begin entries of Body whatever the partner, since the test does not depend on
    // which of the two triggers is reported first.
    long begins = std::count_if(Probe::log().begin(), Probe::log().end(),
                                [](const std::string& s) { return s.rfind("Body:Begin:", 0) == 0; });
    EXPECT_EQ(begins, 1) << "both triggers overlap, but the first call turned the collider off";
}
