#pragma once

#include "engine/core/Ref.h"
#include "engine/core/Vec2.h"
#include "engine/render/LineRenderer.h"
#include "engine/scene/Component.h"

#include <vector>

namespace game {

/// The tow rope behind the vehicle: a chain of points moved by Verlet integration, pulled away from
/// the vehicle's nose and held at a fixed spacing, its first point pinned just behind the vehicle.
/// Drawn every frame through the vehicle's line renderer, whose last point is where the ball hangs.
class Rope final : public engine::Component {
    ENGINE_COMPONENT(Rope)
public:
    /// One rope point.
    struct RopeSegment {
        static constexpr const char* recordName = "RopeSegment";
        /// Where the point is now (world units).
        engine::Vec2 posNow;
        /// Where it was one physics step earlier (world units).
        engine::Vec2 posOld;

        RopeSegment() = default;
        /// A point at rest at `pos`.
        explicit RopeSegment(engine::Vec2 pos) : posNow(pos), posOld(pos) {}

        template <class B> static void describe(B& t) {
            t.template field<&RopeSegment::posNow>("posNow").template field<&RopeSegment::posOld>("posOld");
        }
    };

    /// The number of rope points (a count, despite the name); the level manager sets it from the
    /// bought ball size before the vehicle is copied.
    int segmentLength = 10;
    /// The most rope points scene data may ask for: the largest ball the store sells makes 34, and two
    /// billion took 30 seconds to run out of memory.
    static constexpr int kMaxSegments = 1000;
    /// Strength of the pull away from the vehicle's nose, world units per second.
    float gravityForce = 0.05f;
    /// How far behind the vehicle's origin the first point lies when the rope is built (world units).
    float ropeYPosition = 0.0f;

    /// The points, index 0 at the vehicle.
    const std::vector<RopeSegment>& segments() const { return ropeSegments; }

    void OnStart() override;
    void OnFrame() override;
    void OnPhysicsStep() override;

private:
    /// Every relaxation pass of a step, from the pinned point `pin` (world units) to the end.
    void Relax(engine::Vec2 pin);
    /// Pulls points i and i + 1 back to one segment's length apart (the pin's neighbour alone for i 0).
    void RelaxPair(std::size_t i);

    engine::Ref<engine::LineRenderer> lineRenderer;
    std::vector<RopeSegment> ropeSegments;
    float ropeSegLen = 0.25f;
    float lineWidth = 0.1f;
};

} // namespace game
