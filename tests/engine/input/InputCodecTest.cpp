#include "engine/input/InputCodec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using engine::ByteReader;
using engine::ByteWriter;
using engine::Input;
using engine::InputCodec;
using engine::Vec2;

namespace {

/// Frames a player's hands could give, one after the other: taps, drags in whole and fractional
/// pixels, keys, a gamepad, a scripted stick, a second finger, a resized window.
std::vector<Input> handsOverTime() {
    std::vector<Input> frames;
    Input in;
    const auto frame = [&](auto&& hands) {
        in.beginFrame();
        hands(in);
        frames.push_back(in);
    };
    frame([](Input&) {});
    frame([](Input& i) { i.pressPointer({120, 840}); });
    frame([](Input& i) { i.movePointer({121, 838}); });
    frame([](Input& i) { i.movePointer({121.25f, 837.5f}); });
    // A phone's touch, in pixels from a fraction of the screen: not on any grid.
    frame([](Input& i) { i.movePointer({0.3371f * 540.0f, 0.71234f * 960.0f}); });
    frame([](Input& i) { i.movePointer({-0.0f, 0.0f}); });
    frame([](Input& i) { i.releasePointer(); });
    frame([](Input& i) { i.setKey("Left", true); });
    frame([](Input& i) { i.setKey("Up", true); });
    frame([](Input& i) {
        i.setKey("Left", false);
        i.setKey("Escape", true);
    });
    frame([](Input& i) { i.setGamepadAxes(0.61f, -0.33f); });
    frame([](Input& i) { i.setStickOverride(Vec2{0.70710677f, -0.70710677f}); });
    frame([](Input& i) { i.setStickOverride(std::nullopt); });
    frame([](Input& i) { i.touchDown(3735928559L, {10, 20}); });
    frame([](Input& i) { i.touchDown(4, {300, 300}); });
    frame([](Input& i) { i.touchUp(3735928559L); });
    frame([](Input& i) { i.addWheel({0, -3}); });
    frame([](Input& i) { i.noteHands(); });
    frame([](Input& i) { i.setScreenSize(1080, 1920); });
    frame([](Input&) {});
    return frames;
}

} // namespace

// Every frame written as its changes from the one before reads back the same in every field, bit for
// bit (a -0 pixel too), and a frame that repeats the last costs a byte.
TEST(InputCodec, EveryFrameComesBackBitForBitFromItsChanges) {
    const std::vector<Input> frames = handsOverTime();
    ByteWriter out;
    Input before, earlier;
    std::vector<std::size_t> sizes;
    for (const Input& now : frames) {
        const std::size_t at = out.size();
        InputCodec::write(out, now, before, earlier);
        sizes.push_back(out.size() - at);
        earlier = before;
        before = now;
    }
    ByteReader in(out.bytes());
    Input state, previous;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const Input last = state;
        InputCodec::read(in, state, previous);
        previous = last;
        EXPECT_TRUE(InputCodec::same(state, frames[i])) << "frame " << i;
        EXPECT_EQ(InputCodec::problem(state), "") << "frame " << i;
    }
    EXPECT_TRUE(in.atEnd());
    EXPECT_EQ(sizes.back(), 1u) << "nothing changed: the empty mask alone";
    EXPECT_LE(sizes[2], 7u) << "the first move after a press: a few bytes per axis";
    EXPECT_LE(sizes[3], 3u) << "moving on about as it moved, in quarter and half pixels: a byte an axis";
    EXPECT_FALSE(std::signbit(frames[4].pointerPosition().x));
    EXPECT_TRUE(std::signbit(frames[5].pointerPosition().x));
}

TEST(InputCodec, SameComparesFloatsBitForBit) {
    Input a, b;
    a.movePointer({0.0f, 1.0f});
    b.movePointer({-0.0f, 1.0f});
    EXPECT_FALSE(InputCodec::same(a, b)) << "-0 and 0 steer differently through an atan2";
    b.movePointer({0.0f, 1.0f});
    EXPECT_TRUE(InputCodec::same(a, b));
}

// Bytes that no write can have made end in an error, never in a read outside them; a state no hands
// can give is named.
TEST(InputCodec, MadeUpBytesAndImpossibleStatesAreRefused) {
    const std::vector<std::string> bad = {
        std::string(),                                                   // nothing
        std::string("\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\x01", 11), // a mask too long
        std::string("\x80\x80\x80\x01", 4),                              // a field this version does not have
        std::string("\x10", 1),                 // the position changed, and then nothing
        std::string("\x10\x03\x00\x00\x00", 5), // a raw float cut short
    };
    for (const std::string& bytes : bad) {
        ByteReader in(bytes);
        Input state;
        EXPECT_THROW(InputCodec::read(in, state, Input{}), ByteReader::Error)
            << testing::PrintToString(bytes);
    }
    Input nan;
    nan.movePointer({std::numeric_limits<float>::quiet_NaN(), 0.0f});
    EXPECT_NE(InputCodec::problem(nan), "");
    Input far;
    far.setStickOverride(Vec2{1e30f, 0.0f});
    EXPECT_NE(InputCodec::problem(far), "");
}
