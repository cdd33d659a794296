#include "engine/render/SpriteRenderer.h"

#include "engine/render/WorldPass.h"

#include <cmath>

namespace engine {

namespace {

void draw(SpriteRenderer& s, const Affine2& world, WorldPass& pass) {
    RenderBackend& b = pass.backend();
    SpriteSource* src = b.source(s.spriteSlot, s.sprite.path);
    if (!src || src->missing || s.color.a <= 0.0f) return;
    Affine2 m = pass.toScreen().then(world);
    float hw = src->width / 200.0f, hh = src->height / 200.0f;
    float pw = 2 * hw * m.scaleX(), ph = 2 * hh * m.scaleY();
    // Off-screen sprites cost nothing but this test.
    Vec2 centre = m.apply({0, 0});
    float reach = 0.5f * std::sqrt(pw * pw + ph * ph);
    if (centre.x + reach < 0 || centre.y + reach < 0 || centre.x - reach > b.width() ||
        centre.y - reach > b.height())
        return;
    float l = s.flipX ? hw : -hw, rt = -l;
    float t = s.flipY ? -hh : hh, bt = -t;
    Vec2 corners[4] = {m.apply({l, t}), m.apply({rt, t}), m.apply({rt, bt}), m.apply({l, bt})};
    if (RenderBackend::wantsTiles(*src, pw, ph, corners)) {
        b.drawTiled(*src, s.spriteSlot, corners, s.color);
        return;
    }
    // The world's sprites keep their tint as a modulation: a sprite drawn many times turned (the red
    // chasers) is copied from its atlas of turns, which is of the image as drawn.
    SpriteSource::Raster* r = b.sprites().raster(*src, pw, ph);
    if (!r) return;
    const bool turned = std::fabs(m.b) + std::fabs(m.c) > 1e-4f * (std::fabs(m.a) + std::fabs(m.d));
    b.spriteQuad(*src, *r, corners, s.color, turned);
}

[[maybe_unused]] const bool drawn =
    WorldPass::add<SpriteRenderer, &WorldPass::sortingOrder<SpriteRenderer>, &draw>();

} // namespace

ENGINE_REGISTER_COMPONENT(SpriteRenderer)

void SpriteRenderer::describe(TypeBuilder<SpriteRenderer>& t) {
    t.field<&SpriteRenderer::sprite>("sprite")
        .field<&SpriteRenderer::color>("color")
        .field<&SpriteRenderer::sortingOrder>("sortingOrder")
        .field<&SpriteRenderer::flipX>("flipX")
        .field<&SpriteRenderer::flipY>("flipY");
}

} // namespace engine
