#include "engine/render/Interpolation.h"
#include "app/Autoplay.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/render/Display.h"
#include "engine/render/LineRenderer.h"
#include "engine/scene/Engine.h"
#include "engine/ui/Canvas.h"
#include "support/TestSupport.h"

#include <cmath>
#include <gtest/gtest.h>
#include <unordered_map>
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

/// The drawing's motion as it was first written: every drawn object's two states kept, captured by
/// walking the whole scene. What the journal-driven capture must draw, object for object.
class EveryObjectCaptured {
public:
    void capture(engine::Engine& engine) {
        const long step = engine.time().stepCount();
        if (step == captured_) return;
        for (const auto* roots : {&engine.sceneRoots(), &engine.keptRoots()})
            for (const auto& root : *roots)
                captureObject(*root, step);
        std::erase_if(objects_, [step](const auto& kv) { return kv.second.afterStep != step; });
        captured_ = step;
    }
    void clear() {
        objects_.clear();
        captured_ = -1;
    }
    engine::Affine2 world(engine::Engine& engine, const engine::GameObject& object) const {
        engine::Affine2 m = local(engine, object);
        for (const engine::GameObject* p = object.parent(); p; p = p->parent())
            m = local(engine, *p).then(m);
        return m;
    }

private:
    struct Entry {
        engine::Interpolation::Pose before, after;
        long beforeStep = -1, afterStep = -1;
    };
    static float turnBetween(float from, float to) {
        float d = std::fmod(to - from, 360.0f);
        if (d > 180.0f) d -= 360.0f;
        if (d < -180.0f) d += 360.0f;
        return d;
    }
    static float distance(engine::Vec3 a, engine::Vec3 b) { return std::hypot(a.x - b.x, a.y - b.y); }
    static bool isCanvas(const engine::GameObject& object) {
        for (const auto& c : object.components())
            if (&c->type() == &engine::Canvas::staticType() && c->enabled()) return true;
        return false;
    }
    void captureObject(engine::GameObject& object, long step) {
        if (!object.activeSelf() || isCanvas(object)) return;
        Entry& e = objects_[&object];
        if (e.afterStep >= 0 && e.afterStep == captured_) {
            e.before = e.after;
            e.beforeStep = e.afterStep;
        } else {
            e.beforeStep = -1;
        }
        e.after = {object.localPosition(), object.localRotation(), object.localScale()};
        e.afterStep = step;
        for (const auto& child : object.children())
            captureObject(*child, step);
    }
    engine::Affine2 local(engine::Engine& engine, const engine::GameObject& object) const {
        engine::Vec3 position = object.localPosition();
        float rotation = object.localRotation();
        engine::Vec3 scale = object.localScale();
        auto it = objects_.find(&object);
        const long drawStep = engine.time().stepCount();
        if (it != objects_.end()) {
            const Entry& e = it->second;
            float t = -1.0f;
            if (e.beforeStep >= 0 && e.afterStep == drawStep && e.afterStep > e.beforeStep)
                t = std::clamp((static_cast<float>(drawStep - 1 - e.beforeStep) + engine.stepFraction()) /
                                   static_cast<float>(e.afterStep - e.beforeStep),
                               0.0f, 1.0f);
            float steps = static_cast<float>(e.afterStep - e.beforeStep);
            float turn = turnBetween(e.before.rotation, e.after.rotation);
            using I = engine::Interpolation;
            bool cut = distance(e.before.position, e.after.position) > I::kJump * steps ||
                       std::fabs(turn) > I::kTurnJump * steps ||
                       distance(position, e.after.position) > I::kJump ||
                       std::fabs(turnBetween(e.after.rotation, rotation)) > I::kTurnJump;
            if (t >= 0.0f && !cut) {
                position = e.before.position + (e.after.position - e.before.position) * t;
                rotation = e.before.rotation + turn * t;
                scale = e.before.scale + (e.after.scale - e.before.scale) * t;
            }
        }
        return engine::Affine2::fromTransform(position.xy(), rotation, scale.xy());
    }
    std::unordered_map<const engine::GameObject*, Entry> objects_;
    long captured_ = -1;
};

} // namespace

// The endless arena played by the autoplay through smashes, crashes, panels and restarts, at frame
// times with and without a physics step, with the HUD's canvas switched off and on and an enemy moved
// under another parent now and then: every object is drawn exactly where a capture of every object
// draws it, though only what changed is captured.
TEST(Interpolation, CapturingWhatChangedDrawsWhatCapturingEverythingDraws) {
    auto e = testsupport::makeEngine({testsupport::gameAssets(), testsupport::generatedAssets()}, 5);
    e->addSystem(std::make_unique<app::Autoplay>(5));
    auto* display = e->addSystem(engine::Display::create(true, 540, 960));
    e->input().setScreenSize(540, 960);
    // Counts the scene loads, restarts of the same scene among them: after one every object is new, and
    // a new one may sit where a gone one was, so the reference must forget what it keeps by address.
    struct Loads : engine::EngineSystem {
        int count = 0;
        void sceneLoaded(engine::Engine&) override { ++count; }
    };
    auto* loads = e->addSystem(std::make_unique<Loads>());
    e->loadSceneNow("Level Main");
    engine::Interpolation& motion = *display->motion();
    EveryObjectCaptured reference;
    int loaded = loads->count;
    const float times[] = {1.0f / 60.0f, 1.0f / 144.0f, 1.0f / 60.0f, 1.0f / 30.0f, 1.0f / 120.0f};
    long compared = 0, blended = 0;
    for (int i = 0; i < 2400; ++i) {
        if (i % 97 == 0)
            if (auto* canvas = e->findComponent<engine::Canvas>()) canvas->setEnabled(!canvas->enabled());
        if (i % 211 == 0)
            if (engine::GameObject* enemy = e->findWithTag("Obstacle"))
                enemy->setParent(i % 2 ? nullptr : e->findWithTag("Enemy"));
        e->input().beginFrame();
        e->frame(times[i % 5]);
        // The display forgets both states at a scene load, as this does; its capture of the frame came
        // before the load, so the new scene's first is the next frame's.
        if (loads->count != loaded) {
            reference.clear();
            loaded = loads->count;
        } else {
            reference.capture(*e);
        }
        // Something moved by code after the capture, as a frame call of a frame without a step does.
        if (i % 7 == 3)
            if (engine::GameObject* enemy = e->findWithTag("Obstacle"))
                enemy->setPosition(enemy->position() + engine::Vec3{0.3f, 0.0f, 0.0f});
        motion.beginDraw(*e);
        e->forEachObject([&](engine::GameObject& go) {
            engine::Affine2 want = reference.world(*e, go);
            engine::Affine2 got = motion.world(go);
            ASSERT_TRUE(want.a == got.a && want.b == got.b && want.c == got.c && want.d == got.d &&
                        want.tx == got.tx && want.ty == got.ty)
                << go.path() << " at frame " << i << ": (" << got.tx << ", " << got.ty << ") against ("
                << want.tx << ", " << want.ty << ")";
            engine::Vec3 p = go.position();
            blended += want.tx != p.x || want.ty != p.y;
            ++compared;
        });
        if (HasFatalFailure()) return;
    }
    EXPECT_GT(blended, 1000) << "the comparison covers objects drawn between two states";
    EXPECT_GT(compared, 100000);
}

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
