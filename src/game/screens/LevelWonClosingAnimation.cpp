#include "game/screens/LevelWonClosingAnimation.h"

#include "engine/scene/Engine.h"

namespace game {

ENGINE_REGISTER_COMPONENT(LevelWonClosingAnimation)

void LevelWonClosingAnimation::describe(engine::TypeBuilder<LevelWonClosingAnimation>& t) {
    describeColours(t).op<&LevelWonClosingAnimation::EndGame>("EndGame");
}

void LevelWonClosingAnimation::OnStart() {
    // The dark look reaches the second label too; the light one leaves it as authored.
    paintTheme(2, 1);
}

void LevelWonClosingAnimation::EndGame() {
    engine().loadScene(0);
}

} // namespace game
