/*
 * Converts between screen pixels and world units for an orthographic camera and finds the camera
 * to draw through. Both conversions take their scale and centre from one helper, so each undoes
 * the other in x and y. Without an engine they assume a 540 by 960 screen.
 */
#include "engine/render/Camera.h"

#include "engine/scene/Engine.h"

namespace engine {

ENGINE_REGISTER_COMPONENT(Camera)

void Camera::describe(TypeBuilder<Camera>& t) {
    t.field<&Camera::orthographicSize>("orthographicSize").field<&Camera::backgroundColor>("backgroundColor");
}

namespace {
/// Pixels per world unit and the screen centre for this camera on the current screen.
void view(const Camera& c, float& ppu, float& cx, float& cy) {
    float w = 540.0f, h = 960.0f;
    if (Engine* e = c.gameObject().engine()) {
        w = static_cast<float>(e->input().screenWidth());
        h = static_cast<float>(e->input().screenHeight());
    }
    // The floor keeps the scale finite for a zero or negative size. With size 5 and a height of
    // 960 it is 960 / 10 = 96 pixels per unit.
    float size = c.orthographicSize > 1e-3f ? c.orthographicSize : 1e-3f;
    ppu = h / (2.0f * size);
    cx = 0.5f * w;
    cy = 0.5f * h;
}
} // namespace

Vec3 Camera::screenToWorld(Vec3 pixel) const {
    float ppu, cx, cy;
    view(*this, ppu, cx, cy);
    Vec3 p = gameObject().position();
    return {p.x + (pixel.x - cx) / ppu, p.y + (cy - pixel.y) / ppu, pixel.z};
}

Vec2 Camera::worldToScreen(Vec3 world) const {
    float ppu, cx, cy;
    view(*this, ppu, cx, cy);
    Vec3 p = gameObject().position();
    return {cx + (world.x - p.x) * ppu, cy - (world.y - p.y) * ppu};
}

namespace {
Camera* enabledCameraOn(const GameObject& go) {
    for (const auto& c : go.components())
        if (&c->type() == &Camera::staticType() && c->enabled()) return static_cast<Camera*>(c.get());
    return nullptr;
}
} // namespace

Camera* Camera::main(const Engine& engine) {
    // A tagged object without an enabled camera does not end the search.
    if (GameObject* tagged = engine.findWithTag("MainCamera"))
        if (Camera* c = enabledCameraOn(*tagged)) return c;
    Camera* found = nullptr;
    engine.forEachActive([&](GameObject& go) {
        // The walk goes on only while nothing is found, or a later object would overwrite the
        // match.
        found = enabledCameraOn(go);
        return found == nullptr;
    });
    return found;
}

} // namespace engine
