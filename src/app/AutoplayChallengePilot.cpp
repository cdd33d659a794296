#include "app/AutoplayChallengePilot.h"

#include "app/AutoplayCourse.h"
#include "game/enemies/Enemy.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace app {

namespace {

using engine::Vec2;

/// Above this many areas the tour is built greedily from each possible first area instead of trying
/// every order.
constexpr std::size_t kExactTourAreas = 7;
/// How far from the edge of the next area the vehicle aims while no circle beside it is safe yet
/// (world units): about where the ball starts to reach it.
constexpr float kApproach = 3.0f;

} // namespace

void AutoplayChallengePilot::sceneLoaded() {
    routed_ = false;
    routedAreas_ = 0;
}

void AutoplayChallengePilot::findAreas(const AutoplayCourse& course) {
    areas_.clear();
    const std::vector<Vec2>& enemies = course.enemies();
    for (std::size_t i = 0; i < enemies.size(); ++i) {
        const game::Enemy* enemy = course.enemyComponents()[i];
        if (!enemy) continue;
        auto same = [&](const Area& a) {
            return a.centre == enemy->circleAreaPosition && a.radius == enemy->radius;
        };
        if (auto a = std::find_if(areas_.begin(), areas_.end(), same); a != areas_.end())
            a->enemies.push_back(enemies[i]);
        else
            areas_.push_back({enemy->circleAreaPosition, enemy->radius, {enemies[i]}});
    }
}

const AutoplayChallengePilot::Area* AutoplayChallengePilot::routedArea() const {
    const Area* next = nullptr;
    for (const Area& a : areas_)
        if (routed_ && a.centre == routeTarget_) next = &a;
    return next;
}

void AutoplayChallengePilot::planRoute(AutoplayCourse& course) {
    routed_ = !areas_.empty();
    routedAreas_ = areas_.size();
    course.forgetPlan();
    if (!routed_) return;
    const Vec2 position = course.position();
    // Legs are measured edge to edge: the ball reaches into an area from its rim.
    auto fromHere = [&](std::size_t i) {
        return std::max(0.0f, (areas_[i].centre - position).length() - areas_[i].radius);
    };
    auto between = [&](std::size_t i, std::size_t j) {
        return std::max(0.0f,
                        (areas_[i].centre - areas_[j].centre).length() - areas_[i].radius - areas_[j].radius);
    };
    std::vector<std::size_t> order(areas_.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    auto length = [&](const std::vector<std::size_t>& tour) {
        float sum = fromHere(tour[0]);
        for (std::size_t i = 1; i < tour.size(); ++i)
            sum += between(tour[i - 1], tour[i]);
        return sum;
    };
    std::size_t first = 0;
    float best = std::numeric_limits<float>::infinity();
    if (areas_.size() <= kExactTourAreas) {
        do {
            float l = length(order);
            if (l < best) {
                best = l;
                first = order[0];
            }
        } while (std::next_permutation(order.begin(), order.end()));
    } else {
        for (std::size_t start = 0; start < areas_.size(); ++start) {
            std::vector<std::size_t> tour{start};
            std::vector<bool> used(areas_.size(), false);
            used[start] = true;
            while (tour.size() < areas_.size()) {
                std::size_t next = 0;
                float nearest = std::numeric_limits<float>::infinity();
                for (std::size_t j = 0; j < areas_.size(); ++j)
                    if (!used[j] && between(tour.back(), j) < nearest) {
                        nearest = between(tour.back(), j);
                        next = j;
                    }
                used[next] = true;
                tour.push_back(next);
            }
            float l = length(tour);
            if (l < best) {
                best = l;
                first = start;
            }
        }
    }
    routeTarget_ = areas_[first].centre;
}

void AutoplayChallengePilot::chooseGoal(AutoplayCourse& course, engine::Random& random) {
    findAreas(course);
    const Area* next = routedArea();
    // A new route when the area being cleared is done.
    if (!next || areas_.size() != routedAreas_) {
        planRoute(course);
        next = routedArea();
    }
    if (!next) {
        // Nothing left to smash: the level is won this frame. Keep turning on the spot.
        course.turnOnTheSpot();
        return;
    }
    if (course.sweep(next->enemies, random, std::nullopt)) return;
    // No safe circle beside the area from here: drive to its rim first.
    Vec2 away = (course.position() - next->centre).normalized();
    if (away == Vec2{}) away = -course.heading();
    course.driveTo(next->centre + away * (next->radius + kApproach));
}

} // namespace app
