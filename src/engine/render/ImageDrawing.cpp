#include "engine/render/ImageDrawing.h"

#include "engine/render/UiPass.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"

#include <algorithm>

namespace engine {

namespace {

[[maybe_unused]] const bool drawn = UiPass::add<Image, &ImageDrawing::draw>(UiPass::kFill);

} // namespace

void ImageDrawing::draw(Image& img, const UiLayout::Node& n, UiPass& pass) {
    if (!img.enabled()) return;
    RenderBackend& b = pass.backend();
    // On a button, in the button's look: dimmed while it cannot be pressed, darker while pressed.
    Color tint;
    if (n.button) {
        if (!n.button->interactable)
            tint = n.button->disabledTint;
        else if (n.button->pressed())
            tint = n.button->pressedTint;
    }
    Color color = img.color * tint;
    // Still transparent, an image is about to fade in (a panel held back, then shown): its rasters are
    // asked for now, so that the fade draws them rather than stand-ins scaled while they are made.
    const bool hidden = color.a <= 0.0f;
    if (hidden && (img.sprite.empty() || b.dry())) return;
    Vec2 lo = n.rectMin, hi = n.rectMax;
    const Affine2& m = n.toScreen;
    if (img.sprite.empty()) {
        Vec2 corners[4];
        UiPass::corners(m, lo, hi, corners);
        b.quad(nullptr, corners, color);
        return;
    }
    SpriteSource* src = b.source(img.spriteSlot, img.sprite.path);
    if (!src || src->missing) {
        if (!hidden) {
            Vec2 corners[4];
            UiPass::corners(m, lo, hi, corners);
            pass.noteImage(n, corners, DrawnImage::Shown::Nothing);
        }
        return;
    }
    if (img.preserveAspect && src->width > 0 && src->height > 0) {
        Vec2 span = hi - lo, mid = (lo + hi) * 0.5f;
        float k = std::min(span.x / src->width, span.y / src->height);
        Vec2 half{0.5f * src->width * k, 0.5f * src->height * k};
        lo = mid - half;
        hi = mid + half;
    }
    Vec2 corners[4];
    UiPass::corners(m, lo, hi, corners);
    const float pw = (hi.x - lo.x) * m.scaleX(), ph = (hi.y - lo.y) * m.scaleY();
    // A large panel in tiles too: its opaque inside is copied without blending.
    if (RenderBackend::wantsTiles(*src, pw, ph, corners)) {
        const DrawnImage::Shown shown = b.drawTiled(*src, img.spriteSlot, corners, color);
        if (!hidden) pass.noteImage(n, corners, shown);
        return;
    }
    bool fits = false;
    const SpriteSource::Raster* r = b.raster(*src, pw, ph, color, &fits);
    if (hidden) return;
    pass.noteImage(n, corners,
                   !r     ? DrawnImage::Shown::Nothing
                   : fits ? DrawnImage::Shown::Whole
                          : DrawnImage::Shown::StandIn);
    if (r) b.quad(r->texture, corners, color);
}

} // namespace engine
