/*
 * Plays clips through a running engine whose sound goes into a WAV file, then measures that file,
 * so playback is judged both by what the sources report and by what is heard. The fixture writes
 * sine tones, builds an engine that renders to one output path, and hands out sources; a test
 * steps the engine and then calls finish(), which destroys it and reads the samples back.
 * Questions to a source or to the audio system must therefore come before finish(). Times in the
 * measured windows follow from the frames run, 30 of them being half a second. The last two tests
 * build their own engine, for an output that cannot be opened and for the real sound device.
 */
#include "engine/audio/AudioSystem.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/ClipCache.h"
#include "engine/audio/WavWriter.h"
#include "engine/core/Log.h"
#include "engine/scene/Engine.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

using engine::AudioSource;
using engine::AudioSystem;
using testsupport::runFrames;

namespace {

constexpr int kRate = 44100;
// Dither and rounding leave at most a few steps of noise where nothing plays.
constexpr double kSilentRms = 3.0;
// Well below the tones: a sine of amplitude 0.5 has an RMS near 0.5 * 32767 / 1.414, about 11600.
constexpr double kLoudRms = 1000.0;

/// Writes a 16-bit sine clip through the engine's own writer (the rendered files are read back below
/// by an independent reader, so the writer is checked there).
/// With `repeats`, the same samples follow one another that many times.
void writeTone(const std::filesystem::path& file, double hz, double seconds, double amplitude = 0.5,
               int channels = 1, int repeats = 1) {
    // A clip's folder, such as sounds/Later, may not exist yet; where it does, this call changes
    // nothing.
    std::filesystem::create_directories(file.parent_path());
    engine::WavWriter w;
    // A failed ASSERT leaves only this helper, so the calling test carries on with its next line.
    ASSERT_TRUE(w.open(file, kRate, channels));
    // Cut to whole frames: 0.25 s gives 11025. write() below is given this frame count, not the
    // size of the vector, which is twice as large for stereo.
    auto frames = static_cast<std::size_t>(seconds * kRate);
    // Channels are interleaved: channel c of frame i sits at i * channels + c, and each channel
    // carries the same sine.
    std::vector<std::int16_t> s(frames * static_cast<std::size_t>(channels));
    for (std::size_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            s[i * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] =
                static_cast<std::int16_t>(
                    std::lround(amplitude * 32767.0 *
                                std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(i) / kRate)));
    // The seam between repeats is smooth only if `hz * seconds` is a whole number, as with 440
    // periods in 1 s; otherwise the phase would jump there.
    for (int r = 0; r < repeats; ++r)
        w.write(s.data(), frames);
}

// Reads four bytes, lowest first, by shifting them in from the highest down: 44 AC 00 00 in hex
// becomes 0x0000AC44, which is 44100. The unsigned cast keeps bytes of 0x80 and above from
// spreading their sign over the result. The caller makes sure that `at + 3` is inside the string.
std::uint32_t le32(const std::string& b, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = v << 8 | static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]);
    return v;
}

/// The left channel of a rendered file, after checking that its header describes exactly its bytes.
std::vector<double> readRendered(const std::filesystem::path& file) {
    std::string b = testsupport::readFile(file);
    // The header reads below reach byte 43, so a shorter file has to leave here. An ASSERT cannot
    // be used, as it needs a function that returns void.
    if (b.size() < 44) {
        ADD_FAILURE() << file << " is too short for a WAV header";
        return {};
    }
    EXPECT_EQ(b.substr(0, 4), "RIFF");
    EXPECT_EQ(le32(b, 4), b.size() - 8) << "RIFF size not patched";
    EXPECT_EQ(b.substr(8, 8), "WAVEfmt ");
    // One 32-bit read covers two 16-bit fields: the low half is the format at byte 20, the high
    // half the channel count at byte 22, so PCM stereo reads as 0x00020001. The read at 32 reaches
    // the bit depth at byte 34 in the same way.
    EXPECT_EQ(le32(b, 20) & 0xFFFF, 1u) << "PCM";
    EXPECT_EQ(le32(b, 20) >> 16, 2u) << "stereo";
    EXPECT_EQ(le32(b, 24), static_cast<std::uint32_t>(kRate));
    EXPECT_EQ(le32(b, 32) >> 16, 16u) << "16-bit";
    EXPECT_EQ(b.substr(36, 4), "data");
    EXPECT_EQ(le32(b, 40), b.size() - 44) << "data size not patched";
    std::vector<double> left;
    // A stereo frame is four bytes with the left sample first, hence the step of 4; the bound
    // leaves out an incomplete frame at the end. The cast to 16 bits brings the sign back: bytes
    // FF FF make 65535, which becomes -1.
    for (std::size_t at = 44; at + 4 <= b.size(); at += 4)
        left.push_back(static_cast<std::int16_t>(static_cast<unsigned char>(b[at]) |
                                                 static_cast<unsigned char>(b[at + 1]) << 8));
    return left;
}

/// Samples from `t0` to `t1` seconds.
std::vector<double> window(const std::vector<double>& s, double t0, double t1) {
    // Both ends are clamped to the length, so a window beyond the end comes back empty, and rms()
    // calls that 0. A test that expects silence must render far enough to cover its window. `t0`
    // must not be greater than `t1`.
    auto a = std::min(s.size(), static_cast<std::size_t>(t0 * kRate));
    auto b = std::min(s.size(), static_cast<std::size_t>(t1 * kRate));
    return {s.begin() + static_cast<long>(a), s.begin() + static_cast<long>(b)};
}

// An empty input gives 0 instead of a division by zero.
double rms(const std::vector<double>& s) {
    double sum = 0.0;
    for (double v : s)
        sum += v * v;
    return s.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(s.size()));
}

/// Frequency from zero crossings; the dead band keeps noise near zero from counting.
double frequency(const std::vector<double>& s) {
    int crossings = 0, sign = 0;
    for (double v : s) {
        // Values from -200 to 200 count as neither side.
        int now = v > 200.0 ? 1 : v < -200.0 ? -1 : 0;
        // A crossing needs two opposite sides, and values in the dead band leave the last side
        // standing: 300, 50, -300 counts one, while 300, 50, 300 counts none.
        if (now != 0 && sign != 0 && now != sign) ++crossings;
        if (now != 0) sign = now;
    }
    // A sine crosses zero twice a period: 0.4 s of 440 Hz has about 352 crossings, and 352 / 2 /
    // 0.4 is 440. The input must not be empty.
    return crossings / 2.0 / (static_cast<double>(s.size()) / kRate);
}

/// The amplitude of the component at `hz` (Goertzel).
double amplitudeAt(const std::vector<double>& s, double hz) {
    // The recurrence resonates at `hz`; s1 and s2 hold its last two states, so a single pass is
    // enough to measure one frequency in a mixture.
    double k = 2.0 * std::cos(2.0 * std::numbers::pi * hz / kRate), s1 = 0.0, s2 = 0.0;
    for (double v : s) {
        double s0 = v + k * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    // Rounding can push the power slightly below zero, so it is clamped before the root. The
    // scaling by 2 / N makes a sine of amplitude 0.5 come out near 16384 over a window of many
    // periods.
    double power = s1 * s1 + s2 * s2 - k * s1 * s2;
    return 2.0 * std::sqrt(std::max(power, 0.0)) / static_cast<double>(s.size());
}

/// An engine on a temporary asset folder with tones in it, rendering its sound into a file.
class AudioSystemTest : public testing::Test {
protected:
    // Each tone holds a whole number of periods (Short.wav has 440 * 0.25 = 110), so it loops
    // without a click that would disturb the measurements.
    void SetUp() override {
        writeTone(dir.path() / "sounds/A440.wav", 440.0, 1.0);
        writeTone(dir.path() / "sounds/A880.wav", 880.0, 1.0);
        writeTone(dir.path() / "sounds/Short.wav", 440.0, 0.25);
        writeTone(dir.path() / "sounds/Low.wav", 220.0, 1.0);
        writeTone(dir.path() / "sounds/Stereo.wav", 660.0, 1.0, 0.5, 2);
        start();
    }
    // Called again, this replaces the engine and renders to the same path. The assignment destroys
    // the former engine before the new audio system is created on that file, and sources taken
    // from the former one are no longer valid.
    void start() {
        e = testsupport::makeEngine({dir.path()});
        audio = e->addSystem(AudioSystem::create(AudioSystem::Mode::RenderToFile, out.string()));
    }
    // The source belongs to the engine, so the pointer lasts until its object is destroyed or
    // finish() is called. Playback is left to the caller, who may first set pitch, volume or
    // group.
    AudioSource* source(const std::string& clip, bool loop = false) {
        auto* s = e->createObject("Speaker")->addComponent<AudioSource>();
        s->clip.path = clip;
        s->loop = loop;
        return s;
    }
    /// Ends the run (which completes the file) and returns the left channel.
    std::vector<double> finish() {
        // From here on `audio` and the test's source pointers dangle; start() sets `audio` anew.
        e.reset();
        return readRendered(out);
    }

    // The order of these members matters: `out` is built from `dir`, and since members are
    // destroyed in reverse, the engine goes before the folder it works in.
    testsupport::TempDir dir;
    std::filesystem::path out = dir.path() / "out.wav";
    std::unique_ptr<engine::Engine> e;
    AudioSystem* audio = nullptr;
};

} // namespace

TEST_F(AudioSystemTest, RendersExactlyTheFramesRealTimeIntoACompleteFile) {
    struct Case {
        int frames;
        float frameTime;
        std::size_t samples;
    };
    // 1/144 s is 306.25 samples: the quarters must add up, not be dropped frame by frame.
    for (Case c : {Case{1, 1 / 60.0f, 735}, Case{60, 1 / 60.0f, 44100}, Case{61, 1 / 60.0f, 44835},
                   Case{144, 1 / 144.0f, 44100}, Case{2, 0.25f, 22050}}) {
        // A new engine for each case, as the sample count covers the whole run. If the quarter
        // samples were dropped, 144 frames would give 144 * 306 = 44064 instead of 44100.
        start();
        EXPECT_TRUE(audio->audible());
        for (int i = 0; i < c.frames; ++i) {
            e->input().beginFrame();
            e->frame(c.frameTime);
        }
        auto s = finish();
        EXPECT_EQ(s.size(), c.samples) << c.frames << " frames of " << c.frameTime << " s";
        EXPECT_LT(rms(s), kSilentRms) << "nothing played";
    }
}

// Three stretches of half a second: playing, paused, playing again. The playback time must stand
// still in the second and go on from there in the third, which tells resuming from restarting.
TEST_F(AudioSystemTest, PauseSilencesAndPlayResumesWhereItStopped) {
    auto* s = source("sounds/A440.wav", true);
    s->play();
    runFrames(*e, 30);
    s->pause();
    float pausedAt = s->playbackTime();
    EXPECT_NEAR(pausedAt, 0.5f, 0.01f);
    runFrames(*e, 30);
    EXPECT_TRUE(s->isPaused());
    EXPECT_FALSE(s->isPlaying());
    EXPECT_FLOAT_EQ(s->playbackTime(), pausedAt);
    s->play();
    EXPECT_TRUE(s->isPlaying());
    runFrames(*e, 30);
    EXPECT_NEAR(s->playbackTime(), 1.0f, 0.02f) << "resumed at 0.5 s, on by 0.5 s";
    auto out = finish();
    // The windows keep 0.05 s away from the changes at 0.5 s and 1.0 s, so that an edge does not
    // blur the result.
    EXPECT_GT(rms(window(out, 0.05, 0.45)), kLoudRms);
    EXPECT_LT(rms(window(out, 0.55, 0.95)), kSilentRms);
    EXPECT_GT(rms(window(out, 1.05, 1.45)), kLoudRms);
}

// Pitch 0.5 should be heard at 220 Hz and pitch 2 at 880 Hz. The 2% allowed is 4.4 Hz at the
// lowest, more than the 1.25 Hz that one miscounted crossing makes over 0.4 s.
TEST_F(AudioSystemTest, PitchScalesTheHeardFrequency) {
    for (float pitch : {0.5f, 1.0f, 2.0f}) {
        start();
        auto* s = source("sounds/A440.wav", true);
        s->pitch = pitch;
        s->play();
        runFrames(*e, 30);
        auto out = finish();
        EXPECT_NEAR(frequency(window(out, 0.05, 0.45)), 440.0 * pitch, 440.0 * pitch * 0.02)
            << "pitch " << pitch;
    }
}

// The clip lasts 0.25 s and the run 1 s, so the looping source goes round about four times while
// the other must be silent from 0.25 s on.
TEST_F(AudioSystemTest, LoopingSoundsPastTheClipEndAndAClipOnceStops) {
    for (bool loop : {true, false}) {
        start();
        auto* s = source("sounds/Short.wav", loop);
        s->play();
        runFrames(*e, 60);
        EXPECT_EQ(s->isPlaying(), loop);
        auto out = finish();
        EXPECT_GT(rms(window(out, 0.02, 0.23)), kLoudRms) << "loop " << loop;
        double after = rms(window(out, 0.3, 0.95));
        if (loop) {
            EXPECT_GT(after, kLoudRms);
        } else {
            EXPECT_LT(after, kSilentRms);
        }
    }
}

TEST_F(AudioSystemTest, HeardGainIsVolumeTimesGroupGainAndChangesApplyAtOnce) {
    auto* s = source("sounds/A440.wav", true);
    s->play();
    runFrames(*e, 30);
    s->volume = 0.5f;
    runFrames(*e, 30);
    s->volume = 1.0f;
    s->group = "Effects";
    audio->setGroupGain("Effects", 0.5f);
    runFrames(*e, 30);
    s->setVolume(0.5f);
    runFrames(*e, 30);
    audio->setGroupGain("Effects", 0.0f);
    runFrames(*e, 30);
    EXPECT_FLOAT_EQ(audio->groupGain("Effects"), 0.0f);
    EXPECT_FLOAT_EQ(audio->groupGain("Master"), 1.0f);
    auto out = finish();
    // The first stretch serves as the measure for the others, so the ratios do not depend on the
    // absolute output level.
    double full = rms(window(out, 0.1, 0.45));
    ASSERT_GT(full, kLoudRms);
    struct Case {
        double t0;
        double ratio;
    };
    for (Case c : {Case{0.6, 0.5}, Case{1.1, 0.5}, Case{1.6, 0.25}, Case{2.1, 0.0}})
        EXPECT_NEAR(rms(window(out, c.t0, c.t0 + 0.35)) / full, c.ratio, 0.03) << "from " << c.t0 << " s";
}

// At pitch 2 the 660 Hz clip must be heard at 1320 Hz with its written amplitude of 0.5. Stereo
// data read as mono, or mixed down at another level, would miss one of the two.
TEST_F(AudioSystemTest, StereoClipsKeepTheirPitchAndLevel) {
    auto* s = source("sounds/Stereo.wav", true);
    s->pitch = 2.0f;
    s->play();
    runFrames(*e, 30);
    auto out = finish();
    auto w = window(out, 0.05, 0.45);
    EXPECT_NEAR(frequency(w), 1320.0, 1320.0 * 0.02);
    EXPECT_NEAR(amplitudeAt(w, 1320.0) / 32767.0, 0.5, 0.05)
        << "left output carries the left channel as it is";
}

// Each sound has its own frequency, so it can be picked out of the mix where a plain level could
// not: the looping music at 220 Hz, a 0.25 s one-shot at 440 Hz and a 1 s one-shot at 880 Hz. At
// 0.3 s only the 440 Hz one may be gone.
TEST_F(AudioSystemTest, OneShotsOverlapTheClipAndEndOnTheirOwn) {
    auto* music = source("sounds/Low.wav", true);
    music->play();
    auto* effects = source("sounds/A440.wav");
    effects->playOneShot({"sounds/Short.wav"});
    EXPECT_FALSE(effects->isPlaying()) << "a one-shot is not the source's clip";
    music->playOneShot({"sounds/A880.wav"});
    runFrames(*e, 30);
    auto out = finish();
    auto during = window(out, 0.02, 0.22), after = window(out, 0.3, 0.5);
    for (double hz : {220.0, 440.0, 880.0})
        EXPECT_GT(amplitudeAt(during, hz), 2000.0) << hz << " Hz while all play";
    EXPECT_LT(amplitudeAt(after, 440.0), 200.0) << "the short one-shot has ended";
    EXPECT_GT(amplitudeAt(after, 880.0), 2000.0);
    EXPECT_GT(amplitudeAt(after, 220.0), 2000.0);
}

TEST_F(AudioSystemTest, ABurstOfEffectsSharesTheVoicesWithoutStealingTheMusic) {
    auto* music = source("sounds/Low.wav", true);
    music->play();
    std::vector<AudioSource*> bangs;
    // Each source asks for two sounds, so the burst wants six times kVoices on top of the music.
    // The low volume keeps the crowd from drowning the 220 Hz tone.
    for (int i = 0; i < 3 * AudioSystem::kVoices; ++i) {
        bangs.push_back(source("sounds/Short.wav"));
        bangs.back()->volume = 0.05f;
        bangs.back()->play();
        bangs.back()->playOneShot({"sounds/A880.wav"});
    }
    // Half a second outlasts the 0.25 s clip, so each source must report its end. The 1 s
    // one-shots still run then, but isPlaying() speaks only of the source's own clip.
    runFrames(*e, 30);
    for (auto* b : bangs)
        EXPECT_FALSE(b->isPlaying()) << "every effect keeps its own time, heard or not";
    EXPECT_TRUE(music->isPlaying());
    EXPECT_EQ(audio->clipCount(), 3u) << "each clip loaded once";
    auto out = finish();
    EXPECT_GT(amplitudeAt(window(out, 0.02, 0.2), 220.0), 2000.0) << "music heard through the burst";
    EXPECT_GT(amplitudeAt(window(out, 0.3, 0.5), 220.0), 2000.0);
}

TEST_F(AudioSystemTest, ALongClipIsStreamedAndSoundsExactlyAsTheSameSamplesFromOneBuffer) {
    // A second of whole periods looped is the same sound as that second written over and over into
    // one long file, which is streamed: the renders must match to the bit, across its buffer
    // boundaries, its pause, its pitch change and its own loop point.
    struct Case {
        const char* name;
        double hz;
        int channels;
        int repeats;
        int frames;
    };
    // The long files hold 12 s and 6 s. The mono run plays 100 frames at 1.5 (2.5 s of clip) and
    // 420 at 2.5 (17.5 s), 20 s in all; the stereo run reaches 2.5 + 8.75 = 11.25 s. Both pass the
    // long file's end once.
    for (Case c : {Case{"Mono", 440.0, 1, 12, 540}, Case{"Stereo", 660.0, 2, 6, 330}}) {
        SCOPED_TRACE(c.name);
        const std::string once = std::string("sounds/Once") + c.name + ".wav";
        const std::string again = std::string("sounds/Long") + c.name + ".wav";
        writeTone(dir.path() / once, c.hz, 1.0, 0.5, c.channels);
        writeTone(dir.path() / again, c.hz, 1.0, 0.5, c.channels, c.repeats);
        ASSERT_GT(std::filesystem::file_size(dir.path() / again), engine::ClipCache::kStreamBytes);
        std::string rendered[2];
        // Both runs take the same steps in the same frames; only the clip differs, first the
        // looped second and then the long file.
        for (int run = 0; run < 2; ++run) {
            start();
            auto* s = source(run == 0 ? once : again, true);
            s->pitch = 1.5f;
            s->play();
            runFrames(*e, 100);
            s->pause();
            runFrames(*e, 20);
            s->play();
            s->setPitch(2.5f);
            runFrames(*e, c.frames - 120);
            EXPECT_TRUE(s->isPlaying());
            auto left = finish();
            // Two silent renders would also be equal, so the sound is checked before the pause,
            // which starts at 1.67 s, and in the last second.
            EXPECT_GT(rms(window(left, 0.1, 1.6)), kLoudRms);
            EXPECT_GT(rms(window(left, c.frames / 60.0 - 1.0, c.frames / 60.0)), kLoudRms);
            // Both runs render to the same path, so the bytes are taken before the next start()
            // writes over them.
            rendered[run] = testsupport::readFile(out);
        }
        EXPECT_EQ(rendered[0].size(), rendered[1].size());
        // Comparing inside EXPECT_TRUE keeps a failure from printing both files.
        EXPECT_TRUE(rendered[0] == rendered[1]) << "the streamed clip sounds different";
    }
}

TEST_F(AudioSystemTest, AStreamedClipThatDoesNotLoopEndsWithItsLength) {
    writeTone(dir.path() / "sounds/Long.wav", 440.0, 1.0, 0.5, 1, 12);
    auto* s = source("sounds/Long.wav");
    s->pitch = 4.0f;
    s->play();
    // The clip ends at frame 180. At 175 it must still play, and 65 frames later, at 4 s, it must
    // have stopped; the replay then fills 4.0 to 4.5 s.
    runFrames(*e, 175);
    EXPECT_TRUE(s->isPlaying()) << "12 s at pitch 4 last 3 s";
    runFrames(*e, 65);
    EXPECT_FALSE(s->isPlaying());
    s->play();
    runFrames(*e, 30);
    auto out = finish();
    EXPECT_GT(rms(window(out, 0.05, 2.9)), kLoudRms);
    EXPECT_LT(rms(window(out, 3.05, 3.95)), kSilentRms);
    EXPECT_GT(rms(window(out, 4.05, 4.45)), kLoudRms) << "played again from the start";
}

TEST_F(AudioSystemTest, ADestroyedSourceFallsSilent) {
    auto* s = source("sounds/A440.wav", true);
    s->play();
    s->playOneShot({"sounds/A880.wav"});
    runFrames(*e, 15);
    // At 0.25 s neither the loop nor the 1 s one-shot is over, so silence afterwards can only come
    // from the destruction. `s` must not be used after this.
    e->destroy(&s->gameObject());
    runFrames(*e, 30);
    auto out = finish();
    EXPECT_GT(rms(window(out, 0.02, 0.24)), kLoudRms);
    EXPECT_LT(rms(window(out, 0.3, 0.7)), kSilentRms);
}

TEST_F(AudioSystemTest, ABadClipIsReportedOnceByNameAndStaysSilent) {
    // The header of a valid clip is the base for the broken ones. withField() follows it with
    // 22050 bytes, the same as Short.wav's 11025 samples of two bytes, so the sizes stay true and
    // only the overwritten 16-bit field is wrong.
    std::string goodHeader = testsupport::readFile(dir.path() / "sounds/Short.wav").substr(0, 44);
    auto withField = [&](std::size_t at, std::uint16_t v) {
        std::string h = goodHeader + std::string(22050, '\x10');
        h[at] = static_cast<char>(v & 0xFF);
        h[at + 1] = static_cast<char>(v >> 8);
        return h;
    };
    struct Case {
        const char* file;
        std::string bytes;
        const char* says;
    };
    // Truncated.wav promises 22050 bytes of data and has two; HeaderOnly.wav is cut just before
    // the data chunk's tag at byte 36.
    std::vector<Case> cases = {
        {"Garbage.wav", "this is not a sound at all", "not a WAV"},
        {"Empty.wav", "", "not a WAV"},
        {"EightBit.wav", withField(34, 8), "8-bit"},
        {"Float.wav", withField(20, 3), "not PCM"},
        {"Surround.wav", withField(22, 6), "6 channels"},
        {"Truncated.wav", goodHeader + "\x01\x02", "past the end"},
        {"HeaderOnly.wav", goodHeader.substr(0, 36), "no data chunk"},
    };
    for (const auto& c : cases)
        dir.write(std::string("sounds/") + c.file, c.bytes);
    // Added after the files are written, so that this one does not exist on disk.
    cases.push_back({"Missing.wav", "", "not found"});
    engine::LogCapture log;
    for (const auto& c : cases) {
        auto* s = source(std::string("sounds/") + c.file);
        s->play();
        EXPECT_FALSE(s->isPlaying()) << c.file;
        // Two further requests for the same bad clip, which must not add another warning.
        s->play();
        s->playOneShot(s->clip);
        // The log gathers warnings from all the cases so far, so they are told apart by file name.
        std::size_t mentions = 0;
        for (const auto& w : log.warnings())
            if (w.find(c.file) != std::string::npos) {
                ++mentions;
                EXPECT_NE(w.find(c.says), std::string::npos) << w;
            }
        EXPECT_EQ(mentions, 1u) << c.file << " reported once";
    }
    runFrames(*e, 10);
    EXPECT_LT(rms(finish()), kSilentRms);
}

// The browser page draws the menu before its sound clips are made: until they arrive, music waits
// silently and starts from its beginning once they are there, sounds for the moment are skipped, and
// nothing is reported missing; a clip still missing afterwards is reported as usual.
TEST_F(AudioSystemTest, ClipsThatArriveLaterStartTheWaitingMusicAndSkipTheSoundsBefore) {
    // Must come before the first play(), or the absent clips would be reported as not found.
    audio->expectClips();
    engine::LogCapture log;
    // The three sources that wait are looping ones, while the click does not loop and is skipped.
    // One is left waiting, one is paused and one is stopped, to see what arrival does to each.
    auto* music = source("sounds/Later/Music.wav", true);
    auto* paused = source("sounds/Later/Music.wav", true);
    auto* stopped = source("sounds/Later/Music.wav", true);
    auto* click = source("sounds/Later/Click.wav");
    music->play();
    paused->play();
    paused->pause();
    stopped->play();
    stopped->stop();
    click->play();
    click->playOneShot(click->clip);
    EXPECT_TRUE(music->isPlaying()) << "the music counts as playing while it waits";
    EXPECT_FALSE(click->isPlaying()) << "a sound for the moment is skipped";
    runFrames(*e, 30);
    EXPECT_FLOAT_EQ(music->playbackTime(), 0.0f) << "no time passes in a clip that is not there";

    // The files must be in place before clipsArrived(), since a clip still absent after that
    // counts as missing.
    writeTone(dir.path() / "sounds/Later/Music.wav", 880.0, 1.0);
    writeTone(dir.path() / "sounds/Later/Click.wav", 440.0, 0.25);
    audio->clipsArrived();
    // The message is only evaluated on failure, when the list has a first entry.
    EXPECT_TRUE(log.warnings().empty()) << log.warnings().front();
    EXPECT_TRUE(music->isPlaying());
    EXPECT_FALSE(stopped->isPlaying()) << "a source stopped while it waited stays stopped";
    EXPECT_TRUE(paused->isPaused());
    runFrames(*e, 30);
    EXPECT_NEAR(music->playbackTime(), 0.5f, 0.02f) << "the music starts from its beginning on arrival";
    EXPECT_FLOAT_EQ(paused->playbackTime(), 0.0f);
    // No frames run after this, so the render holds only the first source's music: silence to 0.5
    // s, then 880 Hz.
    paused->play();
    EXPECT_TRUE(paused->isPlaying()) << "a source paused while it waited starts when played again";

    auto* lost = source("sounds/Later/Never.wav", true);
    lost->play();
    EXPECT_FALSE(lost->isPlaying());
    ASSERT_EQ(log.warnings().size(), 1u);
    EXPECT_NE(log.warnings()[0].find("Never.wav: not found"), std::string::npos) << log.warnings()[0];

    auto out = finish();
    EXPECT_LT(rms(window(out, 0.0, 0.45)), kSilentRms) << "nothing sounds before the clips arrive";
    EXPECT_GT(amplitudeAt(window(out, 0.55, 0.95), 880.0), 0.2 * 16384) << "the music after";
}

TEST(AudioSystem, AnUnwritableOutputIsReportedAndTheSourcesStillKeepTime) {
    testsupport::TempDir dir;
    writeTone(dir.path() / "sounds/A.wav", 440.0, 1.0);
    // Capturing starts before the audio system is created, because the warning is expected from
    // its creation.
    engine::LogCapture log;
    auto e = testsupport::makeEngine({dir.path()});
    auto path = (dir.path() / "no/such/folder/out.wav").string();
    auto* audio = e->addSystem(AudioSystem::create(AudioSystem::Mode::RenderToFile, path));
    EXPECT_TRUE(log.contains(path));
    EXPECT_FALSE(audio->audible());
    auto* s = e->createObject("Speaker")->addComponent<AudioSource>();
    s->clip.path = "sounds/A.wav";
    s->play();
    // Without an output the clock must still run: 30 frames move the source on by 0.5 s.
    runFrames(*e, 30);
    EXPECT_NEAR(s->playbackTime(), 0.5f, 0.01f);
}

TEST(AudioSystem, TheDefaultDeviceEitherOpensOrSaysWhyInOneWarning) {
    engine::LogCapture log;
    auto e = testsupport::makeEngine({testsupport::generatedAssets()});
    auto* audio = e->addSystem(AudioSystem::create(AudioSystem::Mode::Device));
    // Whether a device exists depends on the machine, so the test ties the two outcomes together:
    // audible with no warning, or inaudible with exactly one.
    EXPECT_EQ(log.warnings().size(), audio->audible() ? 0u : 1u);
    auto* s = e->createObject("Speaker")->addComponent<AudioSource>();
    s->clip.path = "sounds/ButtonSound.wav";
    // Keeps the test quiet on a machine with speakers; time must pass in the clip all the same.
    s->volume = 0.0f;
    s->play();
    runFrames(*e, 2);
    EXPECT_TRUE(s->isPlaying());
    EXPECT_GT(s->playbackTime(), 0.0f);
}
