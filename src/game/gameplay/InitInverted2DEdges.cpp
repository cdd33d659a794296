/*
 * Builds a closed circle of points once at start and appends it to the points the edge collider
 * already has. A missing collider or a negative count is logged and leaves the collider as it was.
 */
#include "game/gameplay/InitInverted2DEdges.h"

#include "engine/core/Log.h"
#include "engine/physics/EdgeCollider2D.h"
#include "engine/scene/GameObject.h"

#include <cmath>
#include <vector>

namespace game {

ENGINE_REGISTER_COMPONENT(InitInverted2DEdges)

void InitInverted2DEdges::describe(engine::TypeBuilder<InitInverted2DEdges>& t) {
    t.field<&InitInverted2DEdges::NumEdges>("NumEdges")
        .within(0, 4096)
        .field<&InitInverted2DEdges::Radius>("Radius");
}

void InitInverted2DEdges::OnStart() {
    auto* edge = gameObject().getComponent<engine::EdgeCollider2D>();
    if (!edge) {
        engine::logWarning("InitInverted2DEdges on " + gameObject().path() +
                           " has no EdgeCollider2D to add edges to");
        return;
    }
    // A count of -1 would make the size below wrap to 0 and leave no ring[0] to write; -2 would
    // ask for a huge vector.
    if (NumEdges < 0) {
        engine::logWarning("InitInverted2DEdges on " + gameObject().path() + ": NumEdges is " +
                           std::to_string(NumEdges) + ", it must be 0 or more");
        return;
    }
    std::vector<engine::Vec2> ring(static_cast<std::size_t>(NumEdges) + 1);
    for (int i = 0; i < NumEdges; ++i) {
        float alpha = static_cast<float>(i) * 6.2831855f / static_cast<float>(NumEdges);
        // Centred at (0.5, 10) in the object's frame, where the arena art has its middle.
        ring[static_cast<std::size_t>(i)] = {(-0.5f + Radius * std::cos(alpha)) + 1.0f,
                                             10.0f + Radius * std::sin(alpha)};
    }
    // Copying the first point closes the ring exactly, with no rounding gap. Four edges of radius
    // 2 give (2.5, 10), (0.5, 12), (-1.5, 10), (0.5, 8) and (2.5, 10) again.
    ring[static_cast<std::size_t>(NumEdges)] = ring[0];
    std::vector<engine::Vec2> points = edge->points();
    points.insert(points.end(), ring.begin(), ring.end());
    edge->setPoints(std::move(points));
}

} // namespace game
