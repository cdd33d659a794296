#pragma once

#include "engine/physics/Collider2D.h"

namespace engine {

/// A rectangle of `size` (world units before scale), centred on the offset.
class BoxCollider2D final : public Collider2D {
    ENGINE_COMPONENT(BoxCollider2D)
public:
    Vec2 size{1.0f, 1.0f};
    void buildFixtures(b2Body* body, Vec2 localOffset, float localAngle, Vec3 scale) override;
};

} // namespace engine
