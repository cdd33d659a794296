#include "engine/physics/Collider2D.h"

#include "engine/core/Log.h"
#include "engine/physics/Physics.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"

#include <box2d/box2d.h>
#include <cmath>

namespace engine {

namespace {

/// Mass properties of a shape of density 1 in its body's frame, in double precision.
struct Weight {
    double area = 0.0;
    double cx = 0.0, cy = 0.0;
    /// Polar moment about the centroid.
    double spin = 0.0;
};

Weight weigh(const b2Shape& shape) {
    Weight w;
    if (shape.GetType() == b2Shape::e_circle) {
        const auto& c = static_cast<const b2CircleShape&>(shape);
        const double r = c.m_radius;
        w.area = b2_pi * r * r;
        w.cx = c.m_p.x;
        w.cy = c.m_p.y;
        w.spin = w.area * r * r / 2.0;
    } else if (shape.GetType() == b2Shape::e_polygon) {
        const auto& p = static_cast<const b2PolygonShape&>(shape);
        double spinAtOrigin = 0.0;
        for (int i = 0; i < p.m_count; ++i) {
            const b2Vec2 a = p.m_vertices[i], b = p.m_vertices[(i + 1) % p.m_count];
            const double cross = double(a.x) * b.y - double(b.x) * a.y;
            w.area += cross / 2.0;
            w.cx += cross * (double(a.x) + b.x) / 6.0;
            w.cy += cross * (double(a.y) + b.y) / 6.0;
            spinAtOrigin += cross *
                            (double(a.x) * a.x + double(a.y) * a.y + double(a.x) * b.x + double(a.y) * b.y +
                             double(b.x) * b.x + double(b.y) * b.y) /
                            12.0;
        }
        if (w.area != 0.0) {
            w.cx /= w.area;
            w.cy /= w.area;
        }
        w.spin = spinAtOrigin - w.area * (w.cx * w.cx + w.cy * w.cy);
    }
    return w;
}

/// Why the physics could not weigh the shape on a dynamic body, or nothing. Box2D sums each shape's
/// moment about the body's origin and takes the body's moment about its centre of mass away again, in
/// floats: a moment that overflows, or one so small beside the shape's distance that the subtraction
/// leaves nothing, stops it. A shape whose own moment is at least 1e-5 of that distance term keeps the
/// result positive with room for rounding over many shapes, whatever other shapes the body holds.
std::string unweighable(const b2Shape& shape) {
    if (shape.GetType() != b2Shape::e_circle && shape.GetType() != b2Shape::e_polygon) return {};
    const Weight w = weigh(shape);
    const double offCentre = w.area * (w.cx * w.cx + w.cy * w.cy);
    const double atOrigin = w.spin + offCentre;
    if (!std::isfinite(atOrigin) || atOrigin > 1e30) return "it is too large";
    if (shape.GetType() == b2Shape::e_polygon && w.area < 1e-6) return "it has no area";
    if (!(w.spin >= 1e-5 * offCentre)) return "it lies too far from its body's origin for its size";
    return {};
}

} // namespace

void Collider2D::addFixture(b2Body* body, const b2Shape& shape) {
    if (body->GetType() == b2_dynamicBody)
        if (std::string why = unweighable(shape); !why.empty()) {
            warnLeftOut(why);
            return;
        }
    b2FixtureDef def;
    def.shape = &shape;
    def.density = 1.0f;
    fixtures.push_back(body->CreateFixture(&def));
}

void Collider2D::warnLeftOut(const std::string& why) {
    if (warnedLeftOut_) return;
    warnedLeftOut_ = true;
    logWarning(type().name + " on " + gameObject().path() + ": a shape is left out of the physics, as " +
               why + "; nothing collides with it");
}

Collider2D::~Collider2D() {
    ++destroyed_;
}

// Shapes are (re)built by Physics::sync at the next step; these hooks only tell it what changed.
void Collider2D::shapeChanged() {
    rebuildPending = true;
    // Only a listed collider (of a live scene, created) has a sync to tell.
    if (physicsSlot != static_cast<std::size_t>(-1)) engine().physics().colliderChanged(*this);
}
void Collider2D::OnTransformChanged() {
    if (physicsSlot != static_cast<std::size_t>(-1)) engine().physics().colliderChanged(*this);
}
void Collider2D::OnCreate() {
    engine().physics().addCollider(*this);
}
void Collider2D::OnActivate() {
    shapeChanged();
}
void Collider2D::OnDeactivate() {
    shapeChanged();
}
void Collider2D::OnDestroy() {
    engine().physics().removeCollider(*this);
}
void Collider2D::OnEnabledChanged() {
    shapeChanged();
}

} // namespace engine
