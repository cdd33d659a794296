/*
 * Applies the theme to the panel when it first shows and loads build index 0 when EndGame is
 * called.
 */
#include "game/screens/TimeClosingAnimation.h"

#include "engine/scene/Engine.h"

namespace game {

ENGINE_REGISTER_COMPONENT(TimeClosingAnimation)

void TimeClosingAnimation::describe(engine::TypeBuilder<TimeClosingAnimation>& t) {
    describeColours(t).op<&TimeClosingAnimation::EndGame>("EndGame");
}

void TimeClosingAnimation::OnStart() {
    // One label is recoloured in either theme.
    paintTheme(1, 1);
}

void TimeClosingAnimation::EndGame() {
    engine().loadScene(0);
}

} // namespace game
