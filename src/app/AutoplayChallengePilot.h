#pragma once

#include "engine/core/Vec2.h"

#include <cstddef>
#include <vector>

namespace engine {
class Random;
}

namespace app {

class AutoplayCourse;

/// Where the autoplay drives in a challenge level, a fixed set of enemy areas to clear against the
/// clock. It learns the areas from the enemies themselves (each records the centre and radius of the
/// disc it was scattered over), clears them in the order of the shortest tour from where it is, and
/// sweeps each with the same circles as in the endless arena, anchored on that area's enemies only, so
/// it finishes one area before it is drawn to the next.
class AutoplayChallengePilot {
public:
    /// Forgets the route: a new scene.
    void sceneLoaded();
    /// Sets this frame's goal on `course`, which has looked at the level: a circle beside the next
    /// area's enemies, or the way to its rim.
    void chooseGoal(AutoplayCourse& course, engine::Random& random);

private:
    /// An enemy area with enemies left, as the enemies themselves record it.
    struct Area {
        engine::Vec2 centre;
        float radius = 0.0f;
        std::vector<engine::Vec2> enemies;
    };
    /// Sorts the enemies `course` sees into their areas, in the order they were first seen.
    void findAreas(const AutoplayCourse& course);
    /// The area being cleared, or null.
    const Area* routedArea() const;
    /// Picks the area to clear next: the first of the shortest tour from the vehicle through those left.
    void planRoute(AutoplayCourse& course);

    std::vector<Area> areas_;
    /// The area being cleared (its centre), while `routed_`.
    engine::Vec2 routeTarget_;
    bool routed_ = false;
    /// How many areas had enemies left when the route was chosen.
    std::size_t routedAreas_ = 0;
};

} // namespace app
