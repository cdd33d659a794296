/*
 * Checks the life of a particle burst: its start, movement, expiry, looping and drawing cost. The
 * fixture instantiates an effect template into a loaded scene, which starts the burst at once, and
 * the tests then step frames and inspect the particles.
 */
#include "engine/render/ParticleSystem.h"
#include "engine/render/Display.h"
#include "engine/scene/Assets.h"
#include "engine/scene/Engine.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using engine::ParticleSystem;

namespace {

class ParticleSystemTest : public testing::Test {
protected:
    void SetUp() override {
        e_ = testsupport::makeEngine({testsupport::fixtures() / "frontend"});
        e_->loadSceneNow("Animated");
        burst_ = e_->instantiate(*e_->assets().loadTemplate("fx/Burst"), engine::Vec3{1, 2, 0}, 90.0f);
        ps_ = burst_->getComponent<ParticleSystem>();
    }
    std::unique_ptr<engine::Engine> e_;
    engine::GameObject* burst_ = nullptr;
    // Belongs to the burst, which destroys itself when done; after that neither pointer may be
    // used, so tests that run so long look the object up by path.
    ParticleSystem* ps_ = nullptr;
};

} // namespace

TEST_F(ParticleSystemTest, BurstsWhenCreatedAlongTheObjectsUpAxis) {
    ASSERT_EQ(ps_->aliveCount(), 12);
    // The burst starts at x = 1 and covers 0.25 * 2 = 0.5, ending at 0.5 with y unchanged.
    testsupport::runFrames(*e_, 15); // 0.25 s at 2 units a second, heading 90 degrees: to the left
    for (const auto& p : ps_->particles()) {
        EXPECT_NEAR(p.position.x, 0.5f, 1e-3f);
        EXPECT_NEAR(p.position.y, 2.0f, 1e-3f);
    }
}

TEST_F(ParticleSystemTest, ParticlesDieAfterTheirLifetimeAndTheEffectRemovesItself) {
    // 29 frames are 0.483 s and 31 are 0.517 s, on either side of the particles' end.
    testsupport::runFrames(*e_, 29);
    EXPECT_EQ(ps_->aliveCount(), 12);
    testsupport::runFrames(*e_, 2);
    EXPECT_EQ(e_->findByPath("/Burst"), nullptr) << "destroyed once the burst is over";
}

TEST_F(ParticleSystemTest, TimeScaleZeroFreezesThem) {
    testsupport::runFrames(*e_, 10);
    engine::Vec2 before = ps_->particles().front().position;
    e_->time().setTimeScale(0.0f);
    testsupport::runFrames(*e_, 100);
    EXPECT_EQ(ps_->aliveCount(), 12);
    EXPECT_EQ(ps_->particles().front().position, before);
}

TEST_F(ParticleSystemTest, LoopingBurstsAgainEveryInterval) {
    // Keeps the object, and so ps_, valid after the last particle has died.
    ps_->destroyWhenDone = false;
    ps_->loop = true;
    ps_->loopInterval = 0.2f;
    // Adds a second burst to the one from creation: 12 + 12 = 24. The next comes within 13 frames
    // (0.217 s), before any of these die, hence 36.
    ps_->OnCreate(); // as a looping template would start
    EXPECT_EQ(ps_->aliveCount(), 24);
    testsupport::runFrames(*e_, 13);
    EXPECT_EQ(ps_->aliveCount(), 36) << "a new burst after 0.2 s";
    ps_->Stop();
    testsupport::runFrames(*e_, 60);
    EXPECT_EQ(ps_->aliveCount(), 0);
}

TEST_F(ParticleSystemTest, EachSystemDrawsInOneBatch) {
    auto* d = e_->addSystem(engine::Display::create(true, 200, 200));
    e_->destroy(e_->findByPath("/Mover"));
    e_->destroy(e_->findByPath("/Canvas"));
    testsupport::runFrames(*e_, 1);
    d->draw(*e_);
    // The first draw asks for the images; waiting for them here lets the second draw, the one
    // counted, use them.
    d->finishRasters();
    d->draw(*e_);
    EXPECT_EQ(d->drawCalls(), 1);
}
