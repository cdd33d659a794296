/*
 * Checks the playing state and the position that an audio source reports, mostly with a sound
 * system that opens no device. Clips are written into a temporary asset folder, some through the
 * engine's writer and some byte by byte to vary the WAV header. Frames run at a fixed 1/60 s, so
 * an expected position is a number of frames times kFrame. The last two tests take the sound
 * system away, once from the start and once in the middle of playing.
 */
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/WavWriter.h"
#include "engine/core/Log.h"
#include "engine/scene/Engine.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

using engine::AudioSource;
using engine::AudioSystem;
using testsupport::runFrames;

namespace {

// Must match the step that runFrames uses, as the expected positions are multiples of it.
constexpr float kFrame = 1.0f / 60.0f;

/// A silent clip of `seconds`; only its length matters without a device.
void writeClip(const std::filesystem::path& file, double seconds) {
    std::filesystem::create_directories(file.parent_path());
    engine::WavWriter w;
    // A failed ASSERT leaves just this helper; the calling test records the failure but runs on.
    ASSERT_TRUE(w.open(file, 44100, 1));
    // The vector starts as zeros, which is silence: 0.5 s make 22050 samples. The writer closes
    // the file when it goes out of scope.
    std::vector<std::int16_t> s(static_cast<std::size_t>(seconds * 44100));
    w.write(s.data(), s.size());
}

// Lowest byte first, as RIFF stores numbers: le(44100, 4) gives 44 AC 00 00 in hex. More than 4
// bytes would shift a 32-bit value by its full width or further, which is undefined.
std::string le(std::uint32_t v, int bytes) {
    std::string s;
    for (int i = 0; i < bytes; ++i)
        s += static_cast<char>(v >> (8 * i) & 0xFF);
    return s;
}

/// A RIFF chunk, padded to an even length.
std::string chunk(const std::string& id, const std::string& body) {
    // The size field holds the length without the padding byte. "odd" is stored with size 3 but
    // takes 4 bytes, so a reader has to round up to find the next chunk.
    return id + le(static_cast<std::uint32_t>(body.size()), 4) + body + std::string(body.size() % 2, '\0');
}

/// A 16-bit PCM format chunk at 44.1 kHz: plain, with the 2-byte extension size, or extensible.
std::string format(int channels, int extra) {
    const auto ch = static_cast<std::uint32_t>(channels);
    // Format tag, channels, sample rate, bytes per second, bytes per frame, bits per sample. For
    // stereo that is 176400 bytes per second and 4 per frame. The tag 0xFFFE marks the extensible
    // form.
    std::string body = le(extra == 22 ? 0xFFFE : 1, 2) + le(ch, 2) + le(44100, 4) + le(44100 * ch * 2, 4) +
                       le(ch * 2, 2) + le(16, 2);
    // The body is 16 bytes long without an extension, 18 with the size field alone, and 40 for the
    // extensible form: 16 + 2 + 22.
    if (extra > 0) body += le(static_cast<std::uint32_t>(extra), 2);
    // The extensible header's subformat GUID starts with the real format tag.
    if (extra == 22) body += le(16, 2) + le(ch == 2 ? 3 : 4, 4) + le(1, 2) + std::string(14, '\x11');
    return chunk("fmt ", body);
}

// The size counts what follows it: the four letters of "WAVE" and the chunks, not the first 8
// bytes.
std::string riff(const std::string& chunks) {
    return "RIFF" + le(static_cast<std::uint32_t>(4 + chunks.size()), 4) + "WAVE" + chunks;
}

/// A headless engine (no sound opened) with a half-second clip.
class AudioSourceTest : public testing::Test {
protected:
    void SetUp() override {
        writeClip(dir.path() / "sounds/Half.wav", 0.5);
        e = testsupport::makeEngine({dir.path()});
        e->addSystem(AudioSystem::create(AudioSystem::Mode::Silent));
    }
    AudioSource* source(bool loop = false) {
        auto* s = e->createObject("Speaker")->addComponent<AudioSource>();
        s->clip.path = "sounds/Half.wav";
        s->loop = loop;
        return s;
    }

    // Declared before the engine, so the engine is destroyed first and the folder outlives it.
    testsupport::TempDir dir;
    std::unique_ptr<engine::Engine> e;
};

} // namespace

// play() does one of three things: it starts a stopped source, resumes a paused one at its
// position, and restarts one that is playing. The 20 paused frames must not count, so 12 and 6
// frames around them add up to 18, or 0.3 s.
TEST_F(AudioSourceTest, PauseKeepsThePositionAndPlayResumesFromIt) {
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
    // Frame counts just before and after the expected end, one frame of margin on each side where
    // the clip does not loop.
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
        // Runs the difference, so stoppedBy counts from the start of play.
        runFrames(*e, c.stoppedBy - c.stillPlayingAt);
        EXPECT_EQ(s->isPlaying(), c.loop) << "pitch " << c.pitch << " loop " << c.loop;
        EXPECT_LT(s->playbackTime(), 0.5f);
        if (c.loop) {
            // 200 frames are 3.333 s; six whole turns of the clip take 3 s, which leaves 0.333 s.
            EXPECT_NEAR(s->playbackTime(), std::fmod(200 * kFrame, 0.5f), 1e-3f);
        }
        s->stop();
    }
}

TEST_F(AudioSourceTest, SoundTimeRunsOnWhileTheGameIsPaused) {
    auto* s = source();
    s->play();
    e->time().setTimeScale(0.0f);
    runFrames(*e, 6);
    EXPECT_NEAR(s->playbackTime(), 6 * kFrame, 1e-4f);
}

TEST_F(AudioSourceTest, PlayOnCreateStartsWithTheObjectAndDeactivationStops) {
    auto* go = e->createObject("Effect");
    // Switched off before the component is added, so the clip and playOnCreate can be set before
    // the source is created on activation.
    go->setActive(false);
    auto* s = go->addComponent<AudioSource>();
    s->clip.path = "sounds/Half.wav";
    s->playOnCreate = true;
    EXPECT_FALSE(s->isPlaying()) << "not created while inactive";
    go->setActive(true);
    EXPECT_TRUE(s->isPlaying());
    runFrames(*e, 3);
    // Deactivation acts like stop and not like pause: the position returns to 0.
    go->setActive(false);
    EXPECT_FALSE(s->isPlaying());
    EXPECT_FLOAT_EQ(s->playbackTime(), 0.0f);
}

TEST_F(AudioSourceTest, SwappingTheClipOfASoundingSourceStopsIt) {
    writeClip(dir.path() / "sounds/Other.wav", 2.0);
    auto* s = source();
    s->play();
    runFrames(*e, 3);
    // A plain field is written, so the source cannot react at once; the swap is noticed in the
    // frame run next.
    s->clip.path = "sounds/Other.wav";
    runFrames(*e, 1);
    EXPECT_FALSE(s->isPlaying());
    s->play();
    // One second is longer than the old clip and shorter than the new one, so still playing proves
    // that the new length is in use.
    runFrames(*e, 60);
    EXPECT_TRUE(s->isPlaying()) << "the new clip's two seconds count";
}

TEST_F(AudioSourceTest, NoClipOrAnUnreadableOneWarnsAndLeavesTheSourceStopped) {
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
    // Frames must also run cleanly with the sources that failed to start still in the scene.
    runFrames(*e, 2);
}

TEST_F(AudioSourceTest, OnlyTheHeaderIsReadToFindTheLengthWhateverChunksSurroundTheSamples) {
    // 44100 bytes are 22050 mono samples of 2 bytes, half a second; stereo needs twice the bytes
    // for the same time.
    const std::string monoHalf = chunk("data", std::string(44100, '\x05'));
    const std::string stereoHalf = chunk("data", std::string(88200, '\x05'));
    struct Case {
        // A null warns means that the file must play for its half second without a warning;
        // otherwise it is a part of the one expected message.
        const char* file;
        std::string bytes;
        const char* warns;
    };
    // Padded.wav puts chunks of odd length before and after the samples, so it fails if the
    // padding is not skipped. The three that follow vary the length of the format chunk and add an
    // unrelated chunk.
    const Case cases[] = {
        {"Padded.wav",
         riff(chunk("JUNK", "odd") + format(1, 0) + chunk("LIST", "INFOISFT") + monoHalf +
              chunk("id3 ", "x")),
         nullptr},
        {"Extended.wav", riff(format(1, 0) + chunk("fact", le(22050, 4)) + monoHalf), nullptr},
        {"Sized.wav", riff(format(2, 2) + stereoHalf), nullptr},
        {"Extensible.wav", riff(format(2, 22) + stereoHalf), nullptr},
        // The data chunk claims a second; the file holds half of it.
        {"Short.wav", riff(format(1, 0)) + "data" + le(88200, 4) + std::string(44100, '\x05'),
         "past the end"},
        {"NoData.wav", riff(format(1, 0) + chunk("LIST", "INFO")), "no data chunk"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        dir.write(std::string("sounds/") + c.file, c.bytes);
        engine::LogCapture log;
        auto* s = source();
        s->clip.path = std::string("sounds/") + c.file;
        s->play();
        if (c.warns) {
            EXPECT_FALSE(s->isPlaying());
            ASSERT_EQ(log.warnings().size(), 1u);
            EXPECT_NE(log.warnings()[0].find(c.file), std::string::npos) << log.warnings()[0];
            EXPECT_NE(log.warnings()[0].find(c.warns), std::string::npos) << log.warnings()[0];
            continue;
        }
        EXPECT_TRUE(log.warnings().empty());
        runFrames(*e, 29);
        EXPECT_TRUE(s->isPlaying()) << "half a second lasts 30 frames";
        runFrames(*e, 2);
        EXPECT_FALSE(s->isPlaying());
    }
}

TEST(AudioSource, KeepsItsStateWhenNoSoundSystemIsPresent) {
    auto e = testsupport::makeEngine({});
    auto* s = e->createObject("Speaker")->addComponent<AudioSource>();
    // With no sound system nobody looks the clip up, so a file that does not exist still counts as
    // playing.
    s->clip.path = "sounds/Anything.wav";
    s->play();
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
    // Destruction takes effect with the next frame, and the source has to go without a system to
    // sign off from.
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
    // The engine does not know this system, so the source is added and afterFrame called by hand.
    audio->add(*s);
    s->play();
    audio->afterFrame(*e);
    // The system goes first while the source is playing. From here on the source must keep its
    // state alone, and its own destruction with the engine must not reach back to the system.
    audio.reset();
    EXPECT_TRUE(s->isPlaying());
    s->pause();
    s->play();
    s->stop();
    e.reset();
}
