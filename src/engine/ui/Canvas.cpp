/*
 * Converts between screen pixels and a canvas's reference pixels. Size and point conversions read
 * the screen through screenOf and divide by the factor from scaleFor, so they agree.
 */
#include "engine/ui/Canvas.h"

#include "engine/scene/Engine.h"

#include <algorithm>

namespace engine {

ENGINE_REGISTER_COMPONENT(Canvas)

void Canvas::describe(TypeBuilder<Canvas>& t) {
    t.field<&Canvas::referenceResolution>("referenceResolution").field<&Canvas::sortingOrder>("sortingOrder");
}

float Canvas::scaleFor(int width, int height) const {
    float rw = referenceResolution.x > 1.0f ? referenceResolution.x : 1.0f;
    float rh = referenceResolution.y > 1.0f ? referenceResolution.y : 1.0f;
    // With a 1080 x 1920 reference, a 1080 x 960 screen gives min(1, 0.5) = 0.5, so the canvas is
    // 2160 x 1920.
    float s = std::min(static_cast<float>(width) / rw, static_cast<float>(height) / rh);
    // The floor keeps the divisions by this scale finite when a screen side is 0.
    return s > 1e-4f ? s : 1e-4f;
}

namespace {
void screenOf(const Canvas& c, int& w, int& h) {
    w = 540;
    h = 960;
    if (Engine* e = c.gameObject().engine()) {
        w = e->input().screenWidth();
        h = e->input().screenHeight();
    }
}
} // namespace

float Canvas::scaleFactor() const {
    int w, h;
    screenOf(*this, w, h);
    return scaleFor(w, h);
}

Vec2 Canvas::size() const {
    int w, h;
    screenOf(*this, w, h);
    float s = scaleFor(w, h);
    return {w / s, h / s};
}

Vec2 Canvas::screenToCanvas(Vec2 p) const {
    int w, h;
    screenOf(*this, w, h);
    float s = scaleFor(w, h);
    return {(p.x - w * 0.5f) / s, (h * 0.5f - p.y) / s};
}

} // namespace engine
