/*
 * Connects a button to the replay service, with the kind string choosing the action. OnStart hides
 * or relabels the button as needed and then adds one click listener, which calls WatchAgain, Share
 * or WatchBest. The outcome of a share comes back later, through the polling in OnFrame. The
 * service is looked up at each use, and its absence turns the actions into no-ops.
 */
#include "game/screens/ReplayButton.h"

#include "engine/core/Log.h"
#include "engine/replay/ReplayService.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/state/PrefKeys.h"

#include <vector>

namespace game {

ENGINE_REGISTER_COMPONENT(ReplayButton)

void ReplayButton::describe(engine::TypeBuilder<ReplayButton>& t) {
    t.field<&ReplayButton::kind>("kind")
        .op<&ReplayButton::WatchAgain>("WatchAgain")
        .op<&ReplayButton::Share>("Share")
        .op<&ReplayButton::WatchBest>("WatchBest");
}

void ReplayButton::OnStart() {
    engine::ReplayService* replays = engine().system<engine::ReplayService>();
    // A missing service counts as no stored run, so the button hides in that case too. Returning
    // here also means no listener is added.
    if (kind == "watchBest" && !(replays && replays->hasStored(std::string(PrefKeys::bestRun.name())))) {
        gameObject().setActive(false);
        return;
    }
    if (replays && kind == "share") {
        std::vector<engine::Text*> texts;
        gameObject().getComponentsInChildren<engine::Text>(texts, true);
        // Only the first text found is relabelled; without a service the authored label stays.
        if (!texts.empty()) texts.front()->text = replays->sharesLinks() ? "Share" : "Save replay";
    }
    auto* button = gameObject().getComponent<engine::Button>();
    if (!button) {
        engine::logWarning("ReplayButton on " + gameObject().path() + " has no Button to listen to");
        return;
    }
    button->addListener([self = engine::Ref<ReplayButton>(this)] {
        if (!self) return;
        // The kind is compared at click time, and a value that matches none of the three does
        // nothing.
        if (self->kind == "watchAgain")
            self->WatchAgain();
        else if (self->kind == "share")
            self->Share();
        else if (self->kind == "watchBest")
            self->WatchBest();
    });
}

void ReplayButton::OnFrame() {
    if (kind != "share") return;
    // Told over the game, not on the button: the panel stays as the run left it, which its replay
    // checks.
    if (auto* replays = engine().system<engine::ReplayService>())
        if (std::string said = replays->takeShareMessage(); !said.empty()) replays->notify(said);
}

void ReplayButton::WatchAgain() {
    // An empty string means the replay started; otherwise it holds the reason, which goes to the
    // log only.
    if (auto* replays = engine().system<engine::ReplayService>())
        if (std::string why = replays->watchAgain(); !why.empty()) engine::logWarning("Watch again: " + why);
}

void ReplayButton::Share() {
    if (auto* replays = engine().system<engine::ReplayService>()) replays->saveOrShare();
}

void ReplayButton::WatchBest() {
    // Unlike a failed WatchAgain, this failure is shown to the player.
    if (auto* replays = engine().system<engine::ReplayService>())
        if (std::string why = replays->playStored(std::string(PrefKeys::bestRun.name())); !why.empty())
            replays->notify("The best run cannot be played: " + why + ".");
}

} // namespace game
