#include "app/AutoplayMenuPilot.h"

#include "engine/render/Display.h"
#include "engine/scene/Engine.h"
#include "engine/ui/Button.h"
#include "engine/ui/UiInput.h"
#include "game/menu/StartButton.h"

#include <optional>

namespace app {

namespace {

using engine::Vec2;

/// The screen centre of an object as the user interface last laid it out, if it is on screen.
std::optional<Vec2> screenCentre(engine::Engine& engine, const engine::GameObject& object) {
    auto* display = engine.system<engine::Display>();
    if (!display) return std::nullopt;
    for (const auto& n : display->ui().layout().nodes())
        if (n.object == &object) return n.toScreen.apply((n.rectMin + n.rectMax) * 0.5f);
    return std::nullopt;
}

/// Real seconds the menu is looked at before the first tap (its opening cover has faded by then),
/// between taps, and after the endless button's tap before trying again (its closing cover loads the
/// arena well within that).
constexpr float kMenuLook = 1.0f;
constexpr float kBetweenTaps = 0.5f;
constexpr float kModeRetry = 3.0f;

} // namespace

void AutoplayMenuPilot::sceneLoaded() {
    sceneStart_ = -1.0;
    lastTap_ = -1.0;
    lastTapStarted_ = false;
    fingerDown_ = false;
}

void AutoplayMenuPilot::letGo(engine::Input& input) {
    if (fingerDown_) input.releasePointer();
    fingerDown_ = false;
}

void AutoplayMenuPilot::tap(engine::Engine& engine) {
    engine::Input& in = engine.input();
    const double now = engine.time().preciseUnscaledTime();
    if (fingerDown_) {
        // The finger lifts a frame after it went down, where it went down: a tap.
        in.releasePointer();
        fingerDown_ = false;
        return;
    }
    if (sceneStart_ < 0.0) sceneStart_ = now;
    float wait = lastTapStarted_ ? kModeRetry : kBetweenTaps;
    if (now - sceneStart_ < kMenuLook || (lastTap_ >= 0.0 && now - lastTap_ < wait)) return;
    // The start button while it shows, then the endless button it reveals.
    engine::GameObject* target = nullptr;
    bool mode = false;
    engine.forEachObject([&](engine::GameObject& go) {
        if (target) return;
        for (const game::StartButton* start : go.getComponents<game::StartButton>()) {
            if (go.activeInHierarchy()) {
                target = &go;
            } else {
                mode = true;
                target = start->infitineModeButton.get();
            }
        }
    });
    auto* button = target ? target->getComponent<engine::Button>() : nullptr;
    if (!button || !button->interactable || !target->activeInHierarchy()) return;
    std::optional<Vec2> at = screenCentre(engine, *target);
    if (!at) return;
    in.pressPointer(*at);
    fingerDown_ = true;
    lastTap_ = now;
    lastTapStarted_ = mode;
    ++taps_;
}

} // namespace app
