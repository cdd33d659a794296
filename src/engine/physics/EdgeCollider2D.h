#pragma once

#include "engine/physics/Collider2D.h"

#include <vector>

namespace engine {

/// A chain of straight edges through `points` (object frame). Coincident neighbours are skipped.
class EdgeCollider2D final : public Collider2D {
    ENGINE_COMPONENT(EdgeCollider2D)
public:
    const std::vector<Vec2>& points() const { return points_; }
    /// Replaces the points; the shape is rebuilt at the next physics step.
    void setPoints(std::vector<Vec2> points) {
        points_ = std::move(points);
        shapeChanged();
    }
    void buildFixtures(b2Body* body, Vec2 localOffset, float localAngle, Vec3 scale) override;

private:
    std::vector<Vec2> points_;
};

} // namespace engine
