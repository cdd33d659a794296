/*
 * Checks keyframed animation by stepping an engine through a fixture scene frame by frame and
 * comparing poses and fired events with hand-computed values. The scene is loaded afresh for each
 * test, and the probe component is reached through animation events, leaving text entries in a log
 * shared by its instances. Frames here last 1/60 s and are counted from 1, so an entry such as
 * "half@28" fixes an event to the moment 28/60 = 0.467 s. Some tests skip the clock and pose the
 * object directly at a chosen time.
 */
#include "engine/render/Animation.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/Engine.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectLayout.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using engine::GameObject;

/// Notes the animation events it gets, with the frame they came in.
class AnimationProbe final : public engine::Component {
    ENGINE_COMPONENT(AnimationProbe)
public:
    // One list for the whole process, so entries outlast the scene and its components; it has to
    // be cleared before each test.
    static std::vector<std::string>& log() {
        static std::vector<std::string> entries;
        return entries;
    }
    void Mark(const std::string& what) {
        log().push_back(what + "@" + std::to_string(engine().time().frameCount()));
    }
    void Hide() {
        log().push_back("Hide@" + std::to_string(engine().time().frameCount()));
        // Deactivates the object from inside its own animation's event, so the animation must cope
        // with being switched off while it is firing.
        gameObject().setActive(false);
    }
};

ENGINE_REGISTER_COMPONENT(AnimationProbe)

void AnimationProbe::describe(engine::TypeBuilder<AnimationProbe>& t) {
    // The names given here are how the methods are reached, since no test calls them directly.
    t.op<&AnimationProbe::Mark>("Mark").op<&AnimationProbe::Hide>("Hide");
}

namespace {

class AnimationTest : public testing::Test {
protected:
    void SetUp() override {
        AnimationProbe::log().clear();
        e_ = testsupport::makeEngine({testsupport::fixtures() / "frontend"});
        e_->loadSceneNow("Animated");
        mover_ = e_->findByPath("/Mover");
    }
    using Log = std::vector<std::string>;
    std::unique_ptr<engine::Engine> e_;
    // Borrowed from the scene that e_ owns.
    GameObject* mover_ = nullptr;
};

} // namespace

TEST_F(AnimationTest, EventsFireInTheFrameThatReachesTheirTime) {
    testsupport::runFrames(*e_, 27); // 0.45 s
    EXPECT_EQ(AnimationProbe::log(), (Log{"start@1"}));
    testsupport::runFrames(*e_, 1); // 0.467 s
    EXPECT_EQ(AnimationProbe::log(), (Log{"start@1", "half@28"}));
    // Runs to frame 68, past the end at frame 60, so an event repeated after the end would show in
    // the log.
    testsupport::runFrames(*e_, 40);
    EXPECT_EQ(AnimationProbe::log(), (Log{"start@1", "half@28", "end@60"})) << "each once, the last at 1 s";
    EXPECT_FALSE(mover_->getComponent<engine::Animation>()->playing());
}

TEST_F(AnimationTest, TracksInterpolateAndHoldTheLastKey) {
    testsupport::runFrames(*e_, 30); // 0.5 s
    EXPECT_NEAR(mover_->localPosition().x, 5.0f, 1e-3f);
    EXPECT_NEAR(mover_->localPosition().y, -2.0f, 1e-3f);
    // Ease-in has covered 0.5 * 0.5 = 0.25 of the fade from 1 to 0, which leaves 0.75.
    EXPECT_NEAR(mover_->getComponent<engine::SpriteRenderer>()->color.a, 0.75f, 1e-3f) << "ease-in alpha";
    testsupport::runFrames(*e_, 60);
    EXPECT_NEAR(mover_->localPosition().x, 10.0f, 1e-4f);
    EXPECT_NEAR(mover_->getComponent<engine::SpriteRenderer>()->color.a, 0.0f, 1e-4f);
}

TEST_F(AnimationTest, TimeScaleZeroHoldsItWhereItIs) {
    testsupport::runFrames(*e_, 12);
    float x = mover_->localPosition().x;
    e_->time().setTimeScale(0.0f);
    testsupport::runFrames(*e_, 120);
    EXPECT_EQ(AnimationProbe::log(), (Log{"start@1"}));
    // Compared exactly: held time must not move the object even by a rounding error.
    EXPECT_EQ(mover_->localPosition().x, x);
    e_->time().setTimeScale(1.0f);
    // 12 + 16 = 28 frames of running time bring the half event, while the frame counter, which
    // goes on during the hold, reads 12 + 120 + 16 = 148.
    testsupport::runFrames(*e_, 16);
    EXPECT_EQ(AnimationProbe::log(), (Log{"start@1", "half@148"}));
}

TEST_F(AnimationTest, EasingShapesTheWayBetweenKeys) {
    struct Case {
        const char* easing;
        float atQuarter, atHalf;
    };
    // The curves are t, t², 1 - (1 - t)² and, up to the middle, 2t². At a quarter easeOut gives 1
    // - 0.5625 = 0.4375. The quarter is needed because linear and easeInOut agree at the half.
    const Case cases[] = {{"linear", 0.25f, 0.5f},
                          {"easeIn", 0.0625f, 0.25f},
                          {"easeOut", 0.4375f, 0.75f},
                          {"easeInOut", 0.125f, 0.5f}};
    auto* anim = mover_->getComponent<engine::Animation>();
    for (const Case& c : cases) {
        anim->tracks[0].easing = c.easing;
        // Poses the object at once, with no frame run; x goes from 0 to 10 in one second.
        anim->sample(0.25f);
        EXPECT_NEAR(mover_->localPosition().x, 10.0f * c.atQuarter, 1e-4f) << c.easing;
        anim->sample(0.5f);
        EXPECT_NEAR(mover_->localPosition().x, 10.0f * c.atHalf, 1e-4f) << c.easing;
    }
}

TEST_F(AnimationTest, PlaysFromTheStartEachTimeItsObjectIsActivated) {
    GameObject* cover = e_->findByPath("/Canvas/Cover");
    auto* layout = cover->getComponent<engine::RectLayout>();
    // Puts activation at frame 3, so the 30-frame animation must end at 33, which shows it counts
    // from activation and not from scene load.
    testsupport::runFrames(*e_, 3);
    cover->setActive(true);
    // The first pose applies at once, before anything is drawn.
    EXPECT_EQ(layout->anchoredPosition.y, -1920.0f) << "a layout object moves by its anchored position";
    EXPECT_EQ(cover->localScale().x, 0.5f);
    testsupport::runFrames(*e_, 15); // 0.25 s of 0.5, ease out
    // Ease-out has covered 0.75 of the way at half time, leaving a quarter: -480.
    EXPECT_NEAR(layout->anchoredPosition.y, -1920.0f * 0.25f, 0.5f);
    testsupport::runFrames(*e_, 15);
    EXPECT_EQ(AnimationProbe::log().back(), "Hide@33") << "the end event deactivated the cover";
    EXPECT_FALSE(cover->activeSelf());
    cover->setActive(true);
    EXPECT_EQ(layout->anchoredPosition.y, -1920.0f) << "from the start again";
    testsupport::runFrames(*e_, 30);
    EXPECT_EQ(AnimationProbe::log().back(), "Hide@63");
}

TEST_F(AnimationTest, LoopingFiresTheEventsOnEveryPass) {
    auto* anim = mover_->getComponent<engine::Animation>();
    // Set before the first frame, so the first pass already loops. Later passes repeat the first
    // one's frames shifted by 60: half at 28, 88 and 148.
    anim->loop = true;
    testsupport::runFrames(*e_, 150); // 2.5 s
    // A pass ends and the next begins in the same frame.
    EXPECT_EQ(AnimationProbe::log(), (Log{"start@1", "half@28", "end@60", "start@60", "half@88", "end@120",
                                          "start@120", "half@148"}));
}
