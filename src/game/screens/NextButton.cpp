#include "game/screens/NextButton.h"

#include "engine/scene/Engine.h"
#include "game/audio/MusicSwitch.h"
#include "game/gameplay/GameManager.h"

namespace game {

ENGINE_REGISTER_COMPONENT(NextButton)

void NextButton::describe(engine::TypeBuilder<NextButton>& t) {
    t.op<&NextButton::LoadNextLevel>("LoadNextLevel");
}

void NextButton::LoadNextLevel() {
    // The same scene as the level manager's own LoadNextLevel.
    GameManager::loadLevelToPlayNext(engine());
    MusicSwitch::toNextLevel(engine());
}

} // namespace game
