#include "engine/render/Interpolation.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/scene/Engine.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <vector>

/// Puts its object where the target is, every frame: a follower such as the game's camera.
class FrameFollower final : public engine::Component {
    ENGINE_COMPONENT(FrameFollower)
public:
    engine::Ref<engine::GameObject> target;
    void OnFrame() override { gameObject().setPosition(target->position()); }
};

ENGINE_REGISTER_COMPONENT(FrameFollower)

void FrameFollower::describe(engine::TypeBuilder<FrameFollower>& t) {
    t.field<&FrameFollower::target>("target");
}

namespace {

/// A body gliding right at 3 units a second, and a follower that copies its place in frame calls.
std::unique_ptr<engine::Engine> glide(testsupport::TempDir& dir) {
    dir.write("scenes/Glide.json", R"({"format": 1, "objects": [
        {"name": "Body", "components": [{"type": "Rigidbody2D"}]},
        {"name": "Follower", "components": [{"type": "FrameFollower", "target": "/Body"}]}]})");
    auto e = testsupport::makeEngine({dir.path()});
    e->loadSceneNow("Glide");
    e->findByPath("/Body")->getComponent<engine::Rigidbody2D>()->setVelocity({3.0f, 0.0f});
    return e;
}

/// One frame of `dt` seconds, captured and drawn as the display does.
void frame(engine::Engine& e, engine::Interpolation& motion, float dt) {
    e.input().beginFrame();
    e.frame(dt);
    motion.capture(e);
    motion.beginDraw(e);
}

} // namespace

// Physics moves the body 50 times a second. Drawn, it moves the same distance every frame at each of
// these refresh rates, and what follows it in frame calls is drawn exactly on it.
TEST(Interpolation, SteadyMotionIsDrawnEvenlyAtEveryFrameRate) {
    for (float hz : {60.0f, 120.0f, 144.0f}) {
        SCOPED_TRACE(hz);
        testsupport::TempDir dir;
        auto e = glide(dir);
        engine::Interpolation motion;
        const float dt = 1.0f / hz;
        engine::GameObject* body = e->findByPath("/Body");
        engine::GameObject* follower = e->findByPath("/Follower");
        std::vector<float> drawn;
        int repeated = 0;
        for (int i = 0; i < static_cast<int>(hz); ++i) {
            float before = body->position().x;
            frame(*e, motion, dt);
            repeated += body->position().x == before;
            drawn.push_back(motion.world(*body).tx);
            EXPECT_NEAR(motion.world(*follower).tx, drawn.back(), 1e-4f) << "the follower stays on it";
        }
        EXPECT_GE(repeated, static_cast<int>(hz) / 6) << "the simulation itself moves in steps";
        // After the first two steps, each drawn frame moves 3 units a second times the frame time.
        for (std::size_t i = 10; i < drawn.size(); ++i)
            EXPECT_NEAR(drawn[i] - drawn[i - 1], 3.0f * dt, 0.02f * 3.0f * dt) << "frame " << i;
        EXPECT_NEAR(drawn.back(), body->position().x - 3.0f * 0.02f * (1.0f - e->stepFraction()), 1e-3f)
            << "one step behind the simulation, no more";
    }
}

// A jump no motion makes is a cut: drawn at once where the object now is.
TEST(Interpolation, AnObjectPutElsewhereIsDrawnThereAtOnce) {
    testsupport::TempDir dir;
    auto e = glide(dir);
    engine::Interpolation motion;
    engine::GameObject* body = e->findByPath("/Body");
    for (int i = 0; i < 30; ++i)
        frame(*e, motion, 1.0f / 60.0f);
    body->setPosition({-20.0f, 5.0f, 0.0f});
    motion.beginDraw(*e);
    EXPECT_EQ(motion.world(*body).tx, -20.0f) << "before any further step";
    for (int i = 0; i < 3; ++i) {
        frame(*e, motion, 1.0f / 60.0f);
        EXPECT_NEAR(motion.world(*body).ty, 5.0f, 1e-5f);
        EXPECT_NEAR(motion.world(*body).tx, body->position().x, 0.07f) << "within a step of it";
    }
    motion.setEnabled(false);
    EXPECT_EQ(motion.world(*body).tx, body->position().x) << "switched off: drawn as simulated";
}
