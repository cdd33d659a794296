#pragma once

namespace engine {

/// The sine, cosine, arctangent and arc cosine of floats, computed the same way on every platform: in
/// double precision with plain additions and multiplications (no library call, no fused multiply-add),
/// then rounded to float. The C library's own versions differ in the last bit from one library to
/// another (the desktop's glibc, the browser's musl), and the physics and the game call them every step,
/// so a run recorded on one would go elsewhere on the other within seconds. The program's sinf, cosf,
/// sincosf, atan2f and acosf are these (FloatMath.cpp defines them for the whole program, Box2D
/// included), so every caller gets them whether it names them or the standard library's. Results lie
/// within a unit in the last place of the exact value, mostly rounded correctly.
class FloatMath {
public:
    static float sin(float x);
    static float cos(float x);
    static void sincos(float x, float* s, float* c);
    static float atan2(float y, float x);
    static float acos(float x);
};

} // namespace engine
