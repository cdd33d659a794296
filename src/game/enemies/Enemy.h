#pragma once

#include "engine/core/Vec2.h"
#include "engine/scene/Component.h"

namespace game {

/// A target of both modes. The ball (tag "Circle") smashes it; while it overlaps another "Obstacle"
/// it jumps to a fresh random point of its spawn disc every frame, and so it does when it is made
/// where the HUD's labels hide it (a few times at most: a disc wholly under a label keeps the last
/// point). The vehicle's crash on touching it is the vehicle's business, not this one's.
class Enemy final : public engine::Component {
    ENGINE_COMPONENT(Enemy)
public:
    /// True while a trigger contact with an object tagged "Obstacle" persists.
    bool inTouchWithObstacle = false;
    /// Centre of the spawn disc this enemy belongs to (world units); set by the spawner.
    engine::Vec2 circleAreaPosition;
    /// Radius of that disc (world units); set by the spawner.
    float radius = 0.0f;
    /// The last angle drawn for a relocation (radians).
    float randomAngle = 0.0f;

    void OnStart() override;
    void OnFrame() override;
    void OnContactBegin(engine::Collider2D& other) override;
    void OnContactPersist(engine::Collider2D& other) override;
    void OnContactEnd(engine::Collider2D& other) override;

private:
    /// Moves to a fresh random point of the spawn disc.
    void relocate();
    /// Counts the kill for both modes, pays 3 coins, leaves the explosion and removes this enemy.
    void Smash();
};

} // namespace game
