/*
 * Draws a joystick as two textured squares, the base first and the knob over it, both sized from
 * the node's rectangle and placed through its screen transform.
 */
#include "engine/render/JoystickDrawing.h"

#include "engine/render/UiPass.h"
#include "engine/ui/Joystick.h"

#include <algorithm>

namespace engine {

namespace {

[[maybe_unused]] const bool drawn = UiPass::add<Joystick, &JoystickDrawing::draw>(UiPass::kControl);

} // namespace

void JoystickDrawing::draw(Joystick& j, const UiLayout::Node& n, UiPass& pass) {
    RenderBackend& b = pass.backend();
    const Affine2& m = n.toScreen;
    Color look = j.enabled() ? Color{} : Color{0.6f, 0.6f, 0.6f, 0.45f};
    Vec2 lo = n.rectMin, hi = n.rectMax;
    Vec2 centre = (lo + hi) * 0.5f;
    float radius = 0.5f * std::min(hi.x - lo.x, hi.y - lo.y);
    auto drawSquare = [&](SpriteSlot& slot, const SpriteRef& ref, Vec2 c, float half) {
        SpriteSource* src = b.source(slot, ref.path);
        // Leaves only this square out: a missing base still lets the knob be drawn.
        if (!src || src->missing) return;
        Color color = look;
        // The raster is asked for at its on-screen size, while the corners below start in the
        // node's own units.
        const SpriteSource::Raster* r = b.raster(*src, 2 * half * m.scaleX(), 2 * half * m.scaleY(), color);
        if (!r) return;
        Vec2 corners[4];
        UiPass::corners(m, {c.x - half, c.y - half}, {c.x + half, c.y + half}, corners);
        b.quad(r->texture, corners, color);
    };
    drawSquare(j.baseSlot, j.baseSprite, centre, radius);
    // With radius 100, travel 0.5 and offset (1, 0), the knob's centre sits 50 units right of the
    // base's.
    Vec2 knob = centre + j.knobOffset() * (radius * j.travel());
    drawSquare(j.knobSlot, j.knobSprite, knob, radius * j.knobSize);
}

} // namespace engine
