/*
 * Binds a click on the button beside it to loading scene 0; with no button it logs a warning and
 * stays unbound.
 */
#include "game/screens/HomeButton.h"

#include "engine/core/Log.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"

namespace game {

ENGINE_REGISTER_COMPONENT(HomeButton)

void HomeButton::describe(engine::TypeBuilder<HomeButton>& t) {
    t.op<&HomeButton::LoadFirstScene>("LoadFirstScene");
}

void HomeButton::OnStart() {
    auto* button = gameObject().getComponent<engine::Button>();
    if (!button) {
        engine::logWarning("HomeButton on " + gameObject().path() + " has no Button to listen to");
        return;
    }
    // Captures a Ref instead of a bare this and tests it before the call, so a cleared reference
    // turns the click into nothing.
    button->addListener([self = engine::Ref<HomeButton>(this)] {
        if (self) self->LoadFirstScene();
    });
}

void HomeButton::LoadFirstScene() {
    engine().loadScene(0);
}

} // namespace game
