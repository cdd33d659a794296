#include "app/Autoplay.h"

#include "engine/input/Input.h"
#include "engine/scene/Engine.h"
#include "game/gameplay/Player.h"
#include "game/gameplay/PlayerMovement.h"

#include <optional>

namespace app {

Autoplay::Autoplay(std::uint32_t seed, bool takesContinues) : random_(seed), panels_(takesContinues) {}

bool Autoplay::canDrive(const engine::GameObject& vehicle) {
    // A pivot-steered vehicle (the Helicopter) takes the stick too between its swings, but the courses
    // tried out here are those of one the stick turns all the time; the attract mode swaps it for the
    // free vehicle, and its runs stay what they were.
    return vehicle.getComponent<game::PlayerMovement>() && !vehicle.getComponent<game::Player>();
}

void Autoplay::letGo(engine::Input& input) {
    menu_.letGo(input);
    input.setStickOverride(std::nullopt);
    stick_ = {};
}

void Autoplay::sceneLoaded(engine::Engine&) {
    course_.sceneLoaded();
    menu_.sceneLoaded();
    arena_.sceneLoaded();
    levels_.sceneLoaded();
    panels_.sceneLoaded();
}

void Autoplay::afterInput(engine::Engine& engine) {
    course_.look(engine);
    stick_ = {};
    if (!course_.vehicle()) {
        // Nothing to drive (a menu): the keys and the gamepad work as usual.
        engine.input().setStickOverride(std::nullopt);
        menu_.tap(engine);
        return;
    }
    if (course_.crashed()) {
        panels_.afterRun(engine, course_);
    } else {
        panels_.backOnTheRoad();
        stick_ = drive(engine);
    }
    engine.input().setStickOverride(stick_);
}

engine::Vec2 Autoplay::drive(engine::Engine& engine) {
    course_.onTheRoad(engine, panels_.crashes());
    if (course_.ramming()) return course_.ramStick();
    if (course_.challenge())
        levels_.chooseGoal(course_, random_);
    else
        arena_.chooseGoal(course_, random_);
    return course_.steer();
}

} // namespace app
