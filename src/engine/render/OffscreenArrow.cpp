#include "engine/render/OffscreenArrow.h"

#include "engine/input/Input.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/WorldPass.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine {

namespace {

// Over the whole world, whatever its order.
int order(const OffscreenArrow&) {
    return std::numeric_limits<int>::max();
}

void draw(OffscreenArrow& arrow, const Affine2& world, WorldPass& pass) {
    RenderBackend& b = pass.backend();
    // Only what is drawn is pointed at, and in the colour it is drawn in.
    auto* sprite = arrow.gameObject().getComponent<SpriteRenderer>();
    if (!sprite || !sprite->enabled() || sprite->color.a <= 0.0f) return;
    SpriteSource* own = b.source(sprite->spriteSlot, sprite->sprite.path);
    SpriteSource* src = b.source(arrow.spriteSlot, arrow.sprite.path);
    if (!own || own->missing || !src || src->missing) return;
    Affine2 m = pass.toScreen().then(world);
    Vec2 at = m.apply({0, 0});
    float reach = 0.005f * std::max(own->width * m.scaleX(), own->height * m.scaleY());
    float w = static_cast<float>(b.width()), h = static_cast<float>(b.height());
    if (at.x + reach > 0 && at.y + reach > 0 && at.x - reach < w && at.y - reach < h) return;

    // The reference canvas's scale, so the arrow is as large on every screen as a button is.
    float ui = std::min(w / 1080.0f, h / 1920.0f);
    float half = 0.5f * arrow.size * ui;
    float inset = arrow.margin * ui + half;
    // The badge stays inside the screen's safe area (a notch, rounded corners) and below the band of
    // counters at the top, which it would otherwise cover.
    const Input::Insets& safe = arrow.engine().input().safeArea();
    const float leftmost = inset + safe.left, rightmost = w - inset - safe.right;
    const float topmost = std::max(inset + safe.top, arrow.clearTop * ui + half);
    const float lowest = h - inset - safe.bottom;
    Vec2 centre{0.5f * w, 0.5f * h};
    Vec2 d = at - centre;
    // Along the line from the screen's centre to the object, as far as the box of places allows.
    auto exitAlong = [](float from, float towards, float low, float high) {
        if (std::fabs(towards) <= 1e-3f) return 1e9f;
        return std::max(0.0f, (towards > 0 ? high - from : low - from) / towards);
    };
    float t =
        std::min(exitAlong(centre.x, d.x, leftmost, rightmost), exitAlong(centre.y, d.y, topmost, lowest));
    Vec2 pos = centre + d * t;
    // The sprite points up the screen; turned so that up is towards the object.
    Vec2 up = d.normalized() * half, right{-up.y, up.x};
    auto paint = [&](SpriteSource& s, float scale, Vec2 at, Color color) {
        const SpriteSource::Raster* r = b.raster(s, 2 * half * scale, 2 * half * scale, color);
        if (!r) return;
        Vec2 u = up * scale, v = right * scale;
        Vec2 corners[4] = {at - v + u, at + v + u, at + v - u, at - v - u};
        b.quad(r->texture, corners, color);
    };
    SpriteSource* badge = arrow.badge.path.empty() ? nullptr : b.source(arrow.badgeSlot, arrow.badge.path);
    if (!badge || badge->missing) {
        paint(*src, 1.0f, pos, sprite->color);
        return;
    }
    // On the badge, in its own colours (faded with the object), the arrow a little smaller and its tip
    // towards the rim, the way it points.
    paint(*badge, 1.0f, pos, Color{1.0f, 1.0f, 1.0f, sprite->color.a});
    paint(*src, 0.78f, pos + up * 0.2f, sprite->color);
}

[[maybe_unused]] const bool drawn = WorldPass::add<OffscreenArrow, &order, &draw>();

} // namespace

ENGINE_REGISTER_COMPONENT(OffscreenArrow)

void OffscreenArrow::describe(TypeBuilder<OffscreenArrow>& t) {
    t.field<&OffscreenArrow::sprite>("sprite")
        .field<&OffscreenArrow::badge>("badge")
        .field<&OffscreenArrow::size>("size")
        .field<&OffscreenArrow::margin>("margin")
        .field<&OffscreenArrow::clearTop>("clearTop");
}

} // namespace engine
