#include "engine/core/FloatMath.h"

#include <cmath>
#include <limits>

namespace engine {

namespace {

constexpr double kPi = 3.14159265358979311600e+00;
constexpr double kHalfPi = 1.57079632679489655800e+00;
constexpr double kSixthPi = 5.23598775598298815659e-01;
constexpr double kTwoOverPi = 6.36619772367581382433e-01;
// pi/2 in three parts, the first two of 33 bits: k times either is exact for k below 2^20.
constexpr double kHalfPi1 = 1.57079632673412561417e+00;
constexpr double kHalfPi2 = 6.07710050630396597660e-11;
constexpr double kHalfPi2Tail = 2.02226624879595063154e-21;
constexpr double kTwoPi = 6.28318530717958623200e+00;
constexpr double kSqrt3 = 1.73205080756887719318e+00;
constexpr double kTanTwelfthPi = 2.67949192431122695760e-01;

/// sin(r) and cos(r) for |r| <= pi/4: Taylor series to r^17 and r^16, whose next terms are below
/// 1e-17 there.
double sinKernel(double r) {
    const double z = r * r;
    const double p =
        -1.0 / 6.0 +
        z * (1.0 / 120.0 +
             z * (-1.0 / 5040.0 +
                  z * (1.0 / 362880.0 +
                       z * (-1.0 / 39916800.0 +
                            z * (1.0 / 6227020800.0 + z * (-1.0 / 1307674368000.0 + z * (1.0 / 355687428096000.0)))))));
    return r + r * z * p;
}

double cosKernel(double r) {
    const double z = r * r;
    const double p =
        1.0 / 24.0 +
        z * (-1.0 / 720.0 +
             z * (1.0 / 40320.0 +
                  z * (-1.0 / 3628800.0 +
                       z * (1.0 / 479001600.0 + z * (-1.0 / 87178291200.0 + z * (1.0 / 20922789888000.0))))));
    return 1.0 - 0.5 * z + z * z * p;
}

/// x as r + k pi/2 with |r| <= pi/4 (a little more for huge x), and the quadrant k mod 4.
double reduce(double x, int& quadrant) {
    // No angle in the game comes near this; past it the turns are taken off first, less exactly but
    // still the same way everywhere.
    if (std::fabs(x) > 1.5e6) x = std::fmod(x, kTwoPi);
    const double k = std::floor(x * kTwoOverPi + 0.5);
    const double r = ((x - k * kHalfPi1) - k * kHalfPi2) - k * kHalfPi2Tail;
    quadrant = static_cast<int>(static_cast<long long>(k) & 3);
    return r;
}

/// atan(t) in double.
double atanD(double t) {
    if (t < 0.0) return -atanD(-t);
    if (t > 1.0) return kHalfPi - atanD(1.0 / t);
    if (t > kTanTwelfthPi) return kSixthPi + atanD((t * kSqrt3 - 1.0) / (t + kSqrt3));
    // |t| <= tan(pi/12): the series to t^23, whose next term is below 1e-15 of t.
    const double z = t * t;
    double p = -1.0 / 23.0;
    for (int n = 21; n >= 3; n -= 2)
        p = (((n - 1) / 2) % 2 == 0 ? 1.0 : -1.0) / n + z * p;
    return t + t * z * p;
}

double atan2D(double y, double x) {
    if (std::isnan(x) || std::isnan(y)) return std::numeric_limits<double>::quiet_NaN();
    const bool negative = std::signbit(y);
    double a;
    if (y == 0.0) {
        a = std::signbit(x) ? kPi : 0.0;
    } else if (x == 0.0) {
        a = kHalfPi;
    } else if (std::isinf(x) && std::isinf(y)) {
        a = x > 0.0 ? kPi / 4.0 : 3.0 * kPi / 4.0;
    } else if (std::isinf(y)) {
        a = kHalfPi;
    } else if (std::isinf(x)) {
        a = x > 0.0 ? 0.0 : kPi;
    } else {
        const double t = atanD(std::fabs(y) / std::fabs(x));
        a = x > 0.0 ? t : kPi - t;
    }
    return negative ? -a : a;
}

} // namespace

void FloatMath::sincos(float x, float* s, float* c) {
    if (!std::isfinite(x)) {
        *s = *c = std::numeric_limits<float>::quiet_NaN();
        return;
    }
    if (x == 0.0f) {
        // A -0 keeps its sign.
        *s = x;
        *c = 1.0f;
        return;
    }
    int quadrant = 0;
    const double r = reduce(x, quadrant);
    const double sr = sinKernel(r), cr = cosKernel(r);
    double sv, cv;
    switch (quadrant) {
    case 0:
        sv = sr;
        cv = cr;
        break;
    case 1:
        sv = cr;
        cv = -sr;
        break;
    case 2:
        sv = -sr;
        cv = -cr;
        break;
    default:
        sv = -cr;
        cv = sr;
        break;
    }
    *s = static_cast<float>(sv);
    *c = static_cast<float>(cv);
}

float FloatMath::sin(float x) {
    float s, c;
    sincos(x, &s, &c);
    return s;
}

float FloatMath::cos(float x) {
    float s, c;
    sincos(x, &s, &c);
    return c;
}

float FloatMath::atan2(float y, float x) {
    return static_cast<float>(atan2D(y, x));
}

float FloatMath::acos(float x) {
    if (!(x >= -1.0f && x <= 1.0f)) return std::numeric_limits<float>::quiet_NaN();
    const double d = x;
    return static_cast<float>(atan2D(std::sqrt((1.0 - d) * (1.0 + d)), d));
}

} // namespace engine

// The whole program's, Box2D's calls too (a library linked in gets these before the C library's): one
// result for one argument on every platform. A build that forbids this is not one the game supports.
extern "C" {
float sinf(float x) {
    return engine::FloatMath::sin(x);
}
float cosf(float x) {
    return engine::FloatMath::cos(x);
}
void sincosf(float x, float* s, float* c) {
    engine::FloatMath::sincos(x, s, c);
}
float atan2f(float y, float x) {
    return engine::FloatMath::atan2(y, x);
}
float acosf(float x) {
    return engine::FloatMath::acos(x);
}
}
