#pragma once

#include "engine/core/Vec2.h"

#include <cmath>

namespace engine {

/// A 2D affine map p' = [a b; c d] p + (tx, ty), used by the front end to carry object transforms down
/// the hierarchy once per frame instead of walking up the parents for every sprite.
struct Affine2 {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    /// Translation, then rotation (degrees, counter-clockwise), then scale: an object's local frame.
    static Affine2 fromTransform(Vec2 position, float degrees, Vec2 scale) {
        float r = degrees / 57.29578f;
        float cs = std::cos(r), sn = std::sin(r);
        return {cs * scale.x, -sn * scale.y, sn * scale.x, cs * scale.y, position.x, position.y};
    }
    Vec2 apply(Vec2 p) const { return {a * p.x + b * p.y + tx, c * p.x + d * p.y + ty}; }
    /// Only the linear part (for directions and sizes).
    Vec2 applyLinear(Vec2 v) const { return {a * v.x + b * v.y, c * v.x + d * v.y}; }
    /// This map after `inner`: (this * inner)(p) = this(inner(p)).
    Affine2 then(const Affine2& inner) const {
        return {a * inner.a + b * inner.c,        a * inner.b + b * inner.d,
                c * inner.a + d * inner.c,        c * inner.b + d * inner.d,
                a * inner.tx + b * inner.ty + tx, c * inner.tx + d * inner.ty + ty};
    }
    /// The point that maps to `p`; (0, 0) for a degenerate map.
    Vec2 applyInverse(Vec2 p) const {
        float det = a * d - b * c;
        if (std::fabs(det) < 1e-20f) return {};
        float x = p.x - tx, y = p.y - ty;
        return {(d * x - b * y) / det, (-c * x + a * y) / det};
    }
    /// How long a unit step along local x / y becomes.
    float scaleX() const { return std::sqrt(a * a + c * c); }
    float scaleY() const { return std::sqrt(b * b + d * d); }
};

} // namespace engine
