/*
 * Builds one synthetic recording with FrameWriter and puts it through the ways a recording can be
 * stored and read: raw bytes, link text and a file's bytes. The sound sample must come back
 * unchanged, frame by frame through FrameReader and as a whole. Spoiled copies must end in
 * Recording::Error with a fitting message, whether the stored bytes were damaged or a field was
 * changed before writing. The tests start from the same sample, so a change to it moves the frame
 * numbers and counts they expect.
 */
#include "engine/replay/Recording.h"
#include "engine/replay/FrameReader.h"
#include "engine/replay/FrameWriter.h"

#include "engine/input/InputCodec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using engine::FrameReader;
using engine::FrameWriter;
using engine::Input;
using engine::ProgramClick;
using engine::Recording;
using engine::ShowResult;

namespace {

/// A run of 3600 frames: a finger held for a while, a tap on a button by the program, an ad that ended,
/// steps of 1/60 s with one late frame.
Recording sampleRun() {
    Recording r;
    r.version = Recording::thisVersion();
    r.platform = "desktop";
    r.scene = "Level Main";
    r.buildIndex = 1;
    r.start.random = {1u, 2u, 3u, 4u};
    r.start.clocks.frameCount = 500;
    r.start.clocks.time = 8.3;
    // An int beside a float here, and an int beside a string in prefs, so the round trip also
    // covers the type each value is stored with.
    r.start.counters = {{"EnemyWaveController.highScore", 0}, {"MyTime.timeLeft", 12.5f}};
    r.start.hasAds = true;
    r.start.ads.initialized = true;
    r.start.ads.loadLeft = {0.0f, 0.25f};
    r.start.ads.queued = {{0, "video", ShowResult::Failed}};
    r.prefs = {{"coin", 420}, {"selectedVehicle", std::string("Tank")}};
    r.kept = {"Audio"};
    FrameWriter w;
    // One Input lives through the whole loop, which is how the press of frame 10 is still held at
    // frame 899.
    Input in;
    for (long f = 1; f <= 3600; ++f) {
        in.beginFrame();
        if (f == 10) in.pressPointer({500, 480});
        // The finger moves on frames 11 to 59 only, x going from 511 to 559. After that it rests,
        // which gives the writer long runs of equal frames.
        if (f > 10 && f < 60) in.movePointer({500.0f + static_cast<float>(f), 480.0f});
        if (f == 900) in.releasePointer();
        std::vector<ProgramClick> clicks;
        if (f == 1000) clicks.push_back({"/Canvas/CrashPanel/Continue", true});
        w.add(f == 2000 ? 0.05f : 1.0f / 60.0f, in, clicks);
        // Goes after add, since the outcome belongs to the frame added last. Set before it, the
        // outcome would land on frame 999.
        if (f == 1000) w.setLastOutcome(ShowResult::Finished);
        // An outcome for a frame in the middle of a run of repeats.
        if (f == 3000) w.setLastOutcome(ShowResult::Skipped);
        // The number of checks has to fit the frame count or reading refuses the recording, while
        // these made-up values pass. The largest possible, 3600 * 7 = 25200, fits in 16 bits.
        if (f % Recording::kCheckEvery == 0) r.checks.push_back(static_cast<std::uint16_t>(f * 7));
    }
    r.frames = w.stream();
    r.frameCount = w.frames();
    r.finalHash = 0x0123456789abcdefull;
    return r;
}

// Equal bytes alone would miss a field that toBytes leaves out, as it would be absent on both
// sides, so some fields are compared directly too.
void expectSame(const Recording& a, const Recording& b) {
    EXPECT_EQ(a.toBytes(), b.toBytes());
    EXPECT_EQ(a.scene, b.scene);
    EXPECT_EQ(a.prefs, b.prefs);
    EXPECT_EQ(a.frameCount, b.frameCount);
    EXPECT_EQ(a.finalHash, b.finalHash);
}

} // namespace

// The frame stream gives back each frame as added, a run of repeats as single frames, and each ad's
// outcome on the frame it was set for.
TEST(Recording, FramesComeBackAsTheyWereAddedWithRunsAndOutcomes) {
    const Recording r = sampleRun();
    FrameReader frames(r.frames);
    long n = 0;
    while (frames.next()) {
        ++n;
        ASSERT_EQ(frames.frame(), n);
        EXPECT_FLOAT_EQ(frames.dt(), n == 2000 ? 0.05f : 1.0f / 60.0f);
        // The frame of the press counts as held and the frame of the release does not.
        EXPECT_EQ(frames.input().pointerHeld(), n >= 10 && n < 900) << n;
        EXPECT_EQ(frames.clicks().size(), n == 1000 ? 1u : 0u) << n;
        if (n == 1000) {
            EXPECT_TRUE(frames.clicks()[0].beforeFrame);
        }
        const auto ad = frames.ad();
        EXPECT_EQ(ad.has_value(), n == 1000 || n == 3000) << n;
        if (n == 1000) {
            EXPECT_EQ(*ad, ShowResult::Finished);
        } else if (n == 3000) {
            EXPECT_EQ(*ad, ShowResult::Skipped);
        }
    }
    EXPECT_EQ(n, 3600);
    // Under 400 bytes for 3600 frames is about a ninth of a byte each, which only storing runs as
    // counts can reach.
    EXPECT_LT(r.frames.size(), 400u) << "an hour of a held finger is counts, not frames";
}

TEST(Recording, BytesAndLinkTextComeBackTheSame) {
    const Recording r = sampleRun();
    expectSame(r, Recording::fromBytes(r.toBytes()));
    const std::string text = r.toText();
    EXPECT_TRUE(Recording::looksLikeText(text));
    EXPECT_EQ(text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
              std::string::npos)
        << "a link's fragment needs no escaping";
    expectSame(r, Recording::fromText(text));
    expectSame(r, Recording::fromText("https://example.org/towsmash/index.html#replay=" + text));
    // Leading spaces and a line break after the 40th character stand for a link wrapped while
    // being copied; reading has to skip them.
    expectSame(r, Recording::fromText("  #replay=" + text.substr(0, 40) + "\n" + text.substr(40) + "\n"));
    expectSame(r, Recording::fromFileBytes(r.toBytes()));
    expectSame(r, Recording::fromFileBytes("towsmash://x#replay=" + text));
    // The expected sum uses the float step widened to double. A double 1/60 would be about 3e-6 s
    // off over 3599 frames, far outside the tolerance.
    EXPECT_NEAR(r.seconds(), 3599.0 * static_cast<double>(1.0f / 60.0f) + static_cast<double>(0.05f), 1e-9);
}

// A damaged, cut-short or foreign recording is refused with a message that says which; another
// version's is read but refused for playing.
TEST(Recording, DamagedCutShortAndForeignOnesAreRefusedWithAMessage) {
    const std::string bytes = sampleRun().toBytes();
    // Gives the message of the refusal, or an empty string if the bytes were read. Any other kind
    // of exception escapes and fails the test.
    const auto refusal = [](const std::string& b) -> std::string {
        try {
            Recording::fromFileBytes(b);
        } catch (const Recording::Error& e) {
            return e.what();
        }
        return "";
    };
    // Every cut, and a flipped bit anywhere.
    for (std::size_t n = 0; n < bytes.size(); n += 7) {
        std::string cut = bytes.substr(0, n);
        EXPECT_NE(refusal(cut), "") << "cut at " << n;
    }
    for (std::size_t i = 0; i < bytes.size(); i += 5) {
        std::string flipped = bytes;
        flipped[i] = static_cast<char>(flipped[i] ^ 0x10);
        EXPECT_NE(refusal(flipped), "") << "byte " << i;
    }
    EXPECT_NE(refusal(bytes.substr(0, bytes.size() - 9)).find("damaged or cut short"), std::string::npos);
    // Bytes that do not begin with the recording mark are taken as link text, so a picture gets a
    // message about links.
    EXPECT_EQ(refusal("\x89PNG\r\n\x1a\n...."), "the link holds a character that no replay link has");
    EXPECT_EQ(refusal("TSRP"), "this replay is cut short");
    EXPECT_EQ(refusal(""), "the link holds no replay");
    EXPECT_EQ(refusal("https://example.org/#replay="), "the link holds no replay");
    std::string newer = bytes;
    // The byte just behind the four-letter mark is the format's version. The check is not made
    // anew after this edit, so the version has to be judged before a mismatch is reported as
    // damage.
    newer[4] = 9;
    EXPECT_EQ(refusal(newer), "this replay was made by a newer version of the game");

    Recording other = sampleRun();
    other.version = "0.0.1";
    // The game's version, unlike the format's, does not stop reading: fromBytes succeeds and
    // problem() carries the reason not to play.
    const Recording read = Recording::fromBytes(other.toBytes());
    EXPECT_EQ(read.problem(),
              "this replay was made by another version (0.0.1); this is " + Recording::thisVersion());
    EXPECT_EQ(sampleRun().problem(), "");
}

// Each kind of impossible content, in a recording whose check matches: refused all the same.
TEST(Recording, ImpossibleContentWithAGoodCheckIsRefused) {
    // toBytes makes a fresh check for the changed fields, so only the rules about content are left
    // to refuse them.
    const auto refusal = [](const Recording& r) -> std::string {
        try {
            Recording::fromBytes(r.toBytes());
        } catch (const Recording::Error& e) {
            return e.what();
        }
        return "";
    };
    Recording r = sampleRun();
    r.frameCount += 1;
    EXPECT_NE(refusal(r).find("it says it holds 3601 frames but holds 3600"), std::string::npos)
        << refusal(r);
    r = sampleRun();
    r.checks.pop_back();
    EXPECT_NE(refusal(r).find("checks"), std::string::npos);
    r = sampleRun();
    r.start.clocks.time = std::numeric_limits<double>::infinity();
    EXPECT_NE(refusal(r).find("not a number"), std::string::npos);

    // A frame lasting a minute; a NaN pointer.
    FrameWriter w;
    Input in;
    w.add(60.0f, in, {});
    r = sampleRun();
    r.frames = w.stream();
    // Count and checks are cut down to the one-frame stream, so that leftovers of the long run
    // cannot be the reason for the refusal. The next two cases reuse both.
    r.frameCount = 1;
    r.checks.clear();
    EXPECT_NE(refusal(r).find("lasts"), std::string::npos) << refusal(r);
    FrameWriter nan;
    in.movePointer({std::numeric_limits<float>::quiet_NaN(), 1.0f});
    nan.add(1.0f / 60.0f, in, {});
    r.frames = nan.stream();
    EXPECT_NE(refusal(r).find("no player can give"), std::string::npos) << refusal(r);
    FrameWriter badClick;
    // The sample's accepted click path starts with a slash; this one has none.
    badClick.add(1.0f / 60.0f, Input{}, {{"not a path", false}});
    r.frames = badClick.stream();
    EXPECT_NE(refusal(r).find("path"), std::string::npos) << refusal(r);
}
