/*
 * Registers and carries out the button's one action, loading the scene at build index 0.
 */
#include "game/screens/HomeButton.h"

#include "engine/scene/Engine.h"

namespace game {

ENGINE_REGISTER_COMPONENT(HomeButton)

void HomeButton::describe(engine::TypeBuilder<HomeButton>& t) {
    t.op<&HomeButton::LoadFirstScene>("LoadFirstScene");
}

void HomeButton::LoadFirstScene() {
    engine().loadScene(0);
}

} // namespace game
