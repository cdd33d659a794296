#include "engine/core/FloatMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

using engine::FloatMath;

namespace {

/// How many floats apart two are (0: the same bits; NaNs are the same).
std::int64_t ulpsApart(float a, float b) {
    if (std::isnan(a) && std::isnan(b)) return 0;
    std::int32_t ia, ib;
    std::memcpy(&ia, &a, 4);
    std::memcpy(&ib, &b, 4);
    // Onto one line of integers, -0 beside +0.
    const auto line = [](std::int32_t i) -> std::int64_t { return i < 0 ? -static_cast<std::int64_t>(i & 0x7fffffff) : i; };
    return std::llabs(line(ia) - line(ib));
}

} // namespace

// Against the double-precision library functions rounded to float (the nearest float to the exact
// value, nearly always): never more than one float apart, and the same float all but very rarely,
// over the angles the game turns through and far past them.
TEST(FloatMath, WithinOneFloatOfTheExactValueAndMostlyOnIt) {
    long checked = 0, off = 0;
    for (float x = -2000.0f; x <= 2000.0f; x += 0.000913f * (1.0f + std::fabs(x))) {
        for (float v : {x, x * 1e-3f, x * 7e2f}) {
            const float s = FloatMath::sin(v), c = FloatMath::cos(v);
            const float rs = static_cast<float>(std::sin(static_cast<double>(v)));
            const float rc = static_cast<float>(std::cos(static_cast<double>(v)));
            ASSERT_LE(ulpsApart(s, rs), 1) << "sin " << v;
            ASSERT_LE(ulpsApart(c, rc), 1) << "cos " << v;
            off += (s != rs) + (c != rc);
            checked += 2;
        }
    }
    for (float y = -3.0f; y <= 3.0f; y += 0.0173f)
        for (float x = -3.0f; x <= 3.0f; x += 0.0191f) {
            const float a = FloatMath::atan2(y, x);
            const float ra = static_cast<float>(std::atan2(static_cast<double>(y), static_cast<double>(x)));
            ASSERT_LE(ulpsApart(a, ra), 1) << "atan2 " << y << " " << x;
            off += a != ra;
            ++checked;
        }
    for (float x = -1.0f; x <= 1.0f; x += 0.0000731f) {
        const float a = FloatMath::acos(x);
        const float ra = static_cast<float>(std::acos(static_cast<double>(x)));
        ASSERT_LE(ulpsApart(a, ra), 1) << "acos " << x;
        off += a != ra;
        ++checked;
    }
    // Past the angles a game can reach, what matters is that it is the same everywhere; it stays a sine.
    for (float v : {3.0e6f, -7.5e8f, 1.0e30f}) EXPECT_LE(std::fabs(FloatMath::sin(v)), 1.0f);
    EXPECT_GT(checked, 100000);
    EXPECT_LT(off * 10000, checked) << off << " of " << checked << " one float off";
}

TEST(FloatMath, EdgeValuesAreTheStandardOnes) {
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(std::signbit(FloatMath::sin(-0.0f)) && FloatMath::sin(-0.0f) == 0.0f);
    EXPECT_EQ(FloatMath::cos(0.0f), 1.0f);
    EXPECT_TRUE(std::isnan(FloatMath::sin(inf)) && std::isnan(FloatMath::cos(nan)));
    EXPECT_FLOAT_EQ(FloatMath::atan2(1.0f, 0.0f), 1.5707964f);
    EXPECT_FLOAT_EQ(FloatMath::atan2(0.0f, -1.0f), 3.1415927f);
    EXPECT_FLOAT_EQ(FloatMath::atan2(-0.0f, -1.0f), -3.1415927f);
    EXPECT_TRUE(std::signbit(FloatMath::atan2(-0.0f, 1.0f)));
    EXPECT_FLOAT_EQ(FloatMath::atan2(inf, -inf), 2.3561945f);
    EXPECT_TRUE(std::isnan(FloatMath::atan2(nan, 1.0f)));
    EXPECT_EQ(FloatMath::acos(1.0f), 0.0f);
    EXPECT_FLOAT_EQ(FloatMath::acos(-1.0f), 3.1415927f);
    EXPECT_TRUE(std::isnan(FloatMath::acos(1.5f)));
    // The C library's names are these, for every caller (Box2D's too).
    volatile float x = 0.7f;
    EXPECT_EQ(std::sin(x), FloatMath::sin(x));
    EXPECT_EQ(std::atan2(x, 0.3f), FloatMath::atan2(x, 0.3f));
}
