/*
 * Checks how an audio source keeps its playing, paused and position state without any sound
 * device. The fixture writes a short silent clip, adds a silent AudioSystem to the engine and lets
 * frames move the playback on, so each expected position is a number of frames times 1/60 s. Two
 * further tests leave the fixture out: one has no sound system at all, the other destroys the
 * system before the source.
 */
#include "platform/AudioSource.h"
#include "platform/AudioSystem.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/WavWriter.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

using engine::AudioSource;
using engine::AudioSystem;
using testsupport::runFrames;

namespace {

// The time one frame of runFrames adds to a source playing at pitch 1.
constexpr float kFrame = 1.0f / 60.0f;

/// A silent clip of `seconds`; only its length matters without a device.
void writeClip(const std::filesystem::path& file, double seconds) {
    // Creates the "sounds" folder first, as the writer is given a path inside it. The sample
    // vector starts out as zeros, which is the silence: 0.5 s at 44100 Hz gives 22050 samples.
    std::filesystem::create_directories(file.parent_path());
    engine::WavWriter w;
    ASSERT_TRUE(w.open(file, 44100, 1));
    std::vector<std::int16_t> s(static_cast<std::size_t>(seconds * 44100));
    w.write(s.data(), s.size());
}

/// A headless engine (no sound opened) with a half-second clip.
class AudioSourceTest : public testing::Test {
protected:
    void SetUp() override {
        writeClip(dir.path() / "sounds/Half.wav", 0.5);
        e = testsupport::makeEngine({dir.path()});
        // The system is added by hand, since the engine from makeEngine comes without one.
        e->addSystem(AudioSystem::create(AudioSystem::Mode::Silent));
    }
    // Makes a new object on each call. The engine owns the source, so the pointer is good only
    // while the engine and that object live.
    AudioSource* source(bool loop = false) {
        auto* s = e->createObject("Speaker")->addComponent<AudioSource>();
        s->clip.path = "sounds/Half.wav";
        s->loop = loop;
        return s;
    }

    // Declared before the engine, so it is destroyed after it and the clips outlast whatever reads
    // them.
    testsupport::TempDir dir;
    std::unique_ptr<engine::Engine> e;
};

} // namespace

TEST_F(AudioSourceTest, PauseKeepsThePositionAndPlayResumesFromIt) {
    // 12 frames are 0.2 s and 18 are 0.3 s. Both are shorter than the 0.5 s clip, so the loop
    // never wraps and positions can be compared directly.
    auto* s = source(true);
    s->play();
    runFrames(*e, 12);
    EXPECT_TRUE(s->isPlaying());
    EXPECT_NEAR(s->playbackTime(), 12 * kFrame, 1e-4f);
    s->pause();
    EXPECT_TRUE(s->isPaused());
    EXPECT_FALSE(s->isPlaying());
    runFrames(*e, 20);
    EXPECT_NEAR(s->playbackTime(), 12 * kFrame, 1e-4f);
    s->play();
    EXPECT_FALSE(s->isPaused());
    runFrames(*e, 6);
    EXPECT_NEAR(s->playbackTime(), 18 * kFrame, 1e-4f);
    s->play();
    EXPECT_FLOAT_EQ(s->playbackTime(), 0.0f) << "play() while playing starts over";
    runFrames(*e, 3);
    s->stop();
    EXPECT_FALSE(s->isPlaying());
    EXPECT_FALSE(s->isPaused());
    EXPECT_FLOAT_EQ(s->playbackTime(), 0.0f);
}

TEST_F(AudioSourceTest, AClipEndsOnceItsLengthHasPlayedAtItsPitchUnlessItLoops) {
    // The two counts are frames since play(), one on either side of the expected end. For the
    // looping case the second is simply how long to run.
    struct Case {
        float pitch;
        bool loop;
        int stillPlayingAt;
        int stoppedBy;
    };
    // The clip lasts 0.5 s: 30 frames at pitch 1, 15 at pitch 2, 60 at pitch 0.5.
    for (Case c : {Case{1.0f, false, 29, 31}, Case{2.0f, false, 14, 16}, Case{0.5f, false, 59, 61},
                   Case{1.0f, true, 29, 200}}) {
        auto* s = source(c.loop);
        s->pitch = c.pitch;
        s->play();
        runFrames(*e, c.stillPlayingAt);
        EXPECT_TRUE(s->isPlaying()) << "pitch " << c.pitch;
        // Runs only the remainder: 31 - 29 = 2 further frames for the first case, 200 in total for
        // the looping one.
        runFrames(*e, c.stoppedBy - c.stillPlayingAt);
        EXPECT_EQ(s->isPlaying(), c.loop) << "pitch " << c.pitch << " loop " << c.loop;
        EXPECT_LT(s->playbackTime(), 0.5f);
        if (c.loop) {
            // 200 frames are 3.333 s, that is six full rounds of 0.5 s and 0.333 s into the
            // seventh. The looping case has pitch 1, so no pitch factor is needed.
            EXPECT_NEAR(s->playbackTime(), std::fmod(200 * kFrame, 0.5f), 1e-3f);
        }
        s->stop();
    }
}

TEST_F(AudioSourceTest, SoundTimeRunsOnWhileTheGameIsPaused) {
    auto* s = source();
    s->play();
    // With game time stopped, six frames must still move the sound on by 0.1 s.
    e->time().setTimeScale(0.0f);
    runFrames(*e, 6);
    EXPECT_NEAR(s->playbackTime(), 6 * kFrame, 1e-4f);
}

TEST_F(AudioSourceTest, PlayOnCreateStartsWithTheObjectAndDeactivationStops) {
    auto* go = e->createObject("Effect");
    // Deactivated before the component is added, so that its creation waits and playOnCreate can
    // be set in time.
    go->setActive(false);
    auto* s = go->addComponent<AudioSource>();
    s->clip.path = "sounds/Half.wav";
    s->playOnCreate = true;
    EXPECT_FALSE(s->isPlaying()) << "not created while inactive";
    go->setActive(true);
    EXPECT_TRUE(s->isPlaying());
    runFrames(*e, 3);
    go->setActive(false);
    EXPECT_FALSE(s->isPlaying());
    EXPECT_FLOAT_EQ(s->playbackTime(), 0.0f);
}

TEST_F(AudioSourceTest, SwappingTheClipOfASoundingSourceStopsIt) {
    writeClip(dir.path() / "sounds/Other.wav", 2.0);
    auto* s = source();
    s->play();
    runFrames(*e, 3);
    // The path changes under a playing source; the stop is expected only once the next frame has
    // run.
    s->clip.path = "sounds/Other.wav";
    runFrames(*e, 1);
    EXPECT_FALSE(s->isPlaying());
    s->play();
    // 60 frames are 1 s, longer than the old clip's 0.5 s but shorter than the new one's 2 s, so
    // the length must come from the new clip.
    runFrames(*e, 60);
    EXPECT_TRUE(s->isPlaying()) << "the new clip's two seconds count";
}

TEST_F(AudioSourceTest, NoClipOrAnUnreadableOneWarnsAndLeavesTheSourceStopped) {
    // Three sources fail in turn: no clip, a file that does not exist, and a path leading out of
    // the asset folder. The first warning has to name the object, the other two the clip path.
    engine::LogCapture log;
    auto* none = e->createObject("Quiet")->addComponent<AudioSource>();
    none->play();
    EXPECT_FALSE(none->isPlaying());
    EXPECT_TRUE(log.contains("/Quiet"));
    auto* missing = source();
    missing->clip.path = "sounds/Nowhere.wav";
    missing->play();
    EXPECT_FALSE(missing->isPlaying());
    EXPECT_TRUE(log.contains("sounds/Nowhere.wav"));
    auto* escaping = source();
    escaping->clip.path = "../outside.wav";
    escaping->play();
    EXPECT_FALSE(escaping->isPlaying());
    EXPECT_TRUE(log.contains("../outside.wav"));
    // The frames afterwards show that sources which failed to start do not upset the engine's
    // update.
    runFrames(*e, 2);
}

TEST(AudioSource, KeepsItsStateWhenNoSoundSystemIsPresent) {
    auto e = testsupport::makeEngine({});
    auto* s = e->createObject("Speaker")->addComponent<AudioSource>();
    s->clip.path = "sounds/Anything.wav";
    s->play();
    // Without a system the source still follows its own calls, so game code that asks for its
    // state gets consistent answers.
    EXPECT_TRUE(s->isPlaying());
    s->setVolume(0.25f);
    s->setPitch(1.5f);
    EXPECT_FLOAT_EQ(s->volume, 0.25f);
    EXPECT_FLOAT_EQ(s->pitch, 1.5f);
    s->pause();
    EXPECT_TRUE(s->isPaused());
    s->play();
    EXPECT_TRUE(s->isPlaying());
    runFrames(*e, 2);
    // The extra frame lets the removal be carried out, again with no system to tell about it.
    e->destroy(&s->gameObject());
    runFrames(*e, 1);
}

TEST(AudioSource, OutlivingItsSoundSystemIsSafe) {
    testsupport::TempDir dir;
    writeClip(dir.path() / "sounds/A.wav", 1.0);
    auto e = testsupport::makeEngine({dir.path()});
    // A system owned outside the engine, gone before the source.
    auto audio = AudioSystem::create(AudioSystem::Mode::RenderToFile, (dir.path() / "out.wav").string());
    auto* s = e->createObject("Speaker")->addComponent<AudioSource>();
    s->clip.path = "sounds/A.wav";
    // The engine does not know this system, so the source is added and the frame passed on by
    // hand.
    audio->add(*s);
    s->play();
    audio->afterFrame(*e);
    // The system goes first, then the source is used, and the engine with the source goes last.
    // Calls on the source must not reach for the system that has gone.
    audio.reset();
    EXPECT_TRUE(s->isPlaying());
    s->pause();
    s->play();
    s->stop();
    e.reset();
}
