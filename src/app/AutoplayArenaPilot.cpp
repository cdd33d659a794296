#include "app/AutoplayArenaPilot.h"

#include "app/AutoplayCourse.h"

#include <algorithm>
#include <optional>

namespace app {

using engine::Vec2;

void AutoplayArenaPilot::sceneLoaded() {
    waveSize_ = 0;
    lastCount_ = 0;
    waveRadius_ = 0.0f;
}

void AutoplayArenaPilot::trackWave(const AutoplayCourse& course) {
    const std::vector<Vec2>& enemies = course.enemies();
    if (enemies.size() > lastCount_ && !enemies.empty()) {
        Vec2 sum;
        for (Vec2 e : enemies)
            sum += e;
        waveCentre_ = sum / static_cast<float>(enemies.size());
        waveRadius_ = 0.0f;
        for (Vec2 e : enemies)
            waveRadius_ = std::max(waveRadius_, (e - waveCentre_).length());
        waveSize_ = enemies.size();
    }
    lastCount_ = enemies.size();
}

bool AutoplayArenaPilot::waveEnding(const AutoplayCourse& course) const {
    return waveSize_ > 0 && course.enemies().size() <= std::max<std::size_t>(2, waveSize_ / 10);
}

void AutoplayArenaPilot::chooseGoal(AutoplayCourse& course, engine::Random& random) {
    trackWave(course);
    if (course.stall() == AutoplayCourse::Stall::Charge && course.charge()) return;
    for (Vec2 p : course.powerups())
        if (course.insideArena(p, 1.0f) && course.pathClear(p, 0.9f)) {
            course.driveTo(p);
            return;
        }
    // At the end of a wave only circles further out than their enemy, so the vehicle is out of the way
    // when the next wave appears.
    const std::optional<Vec2> awayFrom = waveEnding(course) ? std::optional<Vec2>(waveCentre_) : std::nullopt;
    if (course.sweep(course.enemies(), random, awayFrom)) return;
    // Nothing to sweep from a safe circle. The next wave comes where the last one was, a little larger:
    // get out of there first.
    const Vec2 position = course.position();
    float clear = waveRadius_ * 1.35f + 2.0f;
    if (waveSize_ > 0 && (position - waveCentre_).length() < clear) {
        Vec2 out = (position - waveCentre_).normalized();
        if (out == Vec2{}) out = course.heading();
        Vec2 target = waveCentre_ + out * (clear + 3.0f);
        if (course.walled() && !course.insideArena(target, 2.0f))
            target = course.arenaCentre() +
                     (target - course.arenaCentre()).normalized() * (course.arenaRadius() - 2.0f);
        course.driveTo(target);
        return;
    }
    if (!course.walled()) {
        course.turnOnTheSpot();
        return;
    }
    Vec2 out = (position - course.arenaCentre()).normalized();
    if (out == Vec2{}) out = {1.0f, 0.0f};
    course.goRound(course.arenaCentre() + out * (0.6f * course.arenaRadius()));
}

} // namespace app
