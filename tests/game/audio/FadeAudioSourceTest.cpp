/*
 * Runs the fade routine on a bare AudioSource and checks where it starts, where it lands, and that
 * it ends with no duration or no source.
 */
#include "game/audio/FadeAudioSource.h"
#include "engine/audio/AudioSource.h"
#include "engine/scene/Engine.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace game;

namespace {

struct Rig {
    std::unique_ptr<engine::Engine> e = testsupport::makeEngine({testsupport::gameAssets()});
    engine::AudioSource* source = nullptr;
    Rig() {
        source = e->createObject("Speaker")->addComponent<engine::AudioSource>();
        testsupport::runFrames(*e, 1);
    }
};

TEST(FadeAudioSource, StartsFromTheVolumeTheSourceHasWhenTheRoutineIsStarted) {
    Rig r;
    r.source->volume = 0.2f;
    auto fade = FadeAudioSource::StartFade(*r.source, 0.5f, 1.0f);
    EXPECT_EQ(r.source->volume, 0.2f) << "made, not run";
    r.source->volume = 0.6f;
    r.e->scheduler().startRoutine(*r.source, fade);
    // Starting the routine makes the first step at once: 1/60 s of a 0.5 s fade covers 1/30 of the
    // 0.4 still to go, giving about 0.613.
    EXPECT_NEAR(r.source->volume, 0.6f + 0.4f * (1.0f / 60.0f) / 0.5f, 1e-5f);
    testsupport::runFrames(*r.e, 40);
    EXPECT_EQ(r.source->volume, 1.0f) << "the last step lands on the target";
    EXPECT_EQ(r.e->scheduler().routineCount(*r.source), 0);
}

TEST(FadeAudioSource, NoDurationEndsAtOnceAndLeavesTheVolume) {
    Rig r;
    r.source->volume = 0.4f;
    r.e->scheduler().startRoutine(*r.source, FadeAudioSource::StartFade(*r.source, 0.0f, 1.0f));
    EXPECT_EQ(r.e->scheduler().routineCount(*r.source), 0);
    EXPECT_EQ(r.source->volume, 0.4f);
}

TEST(FadeAudioSource, EndsQuietlyWhenItsSourceIsDestroyed) {
    Rig r;
    auto fade = FadeAudioSource::StartFade(*r.source, 1.0f, 0.0f);
    r.e->destroy(&r.source->gameObject());
    testsupport::runFrames(*r.e, 1);
    // Resumed by hand, without the scheduler; false means the routine has finished, although its
    // first step comes after the source is gone.
    EXPECT_FALSE(fade());
}

} // namespace
