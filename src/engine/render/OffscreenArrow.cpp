#include "engine/render/OffscreenArrow.h"

#include "engine/render/SpriteRenderer.h"
#include "engine/render/WorldPass.h"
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
    Vec2 centre{0.5f * w, 0.5f * h};
    Vec2 d = at - centre;
    float tx = std::fabs(d.x) > 1e-3f ? std::max(0.0f, 0.5f * w - inset) / std::fabs(d.x) : 1e9f;
    float ty = std::fabs(d.y) > 1e-3f ? std::max(0.0f, 0.5f * h - inset) / std::fabs(d.y) : 1e9f;
    Vec2 pos = centre + d * std::min(tx, ty);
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
        .field<&OffscreenArrow::margin>("margin");
}

} // namespace engine
