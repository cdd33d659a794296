#include "game/screens/NextButton.h"

#include "engine/core/Log.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "game/audio/MusicSwitch.h"
#include "game/gameplay/GameManager.h"

namespace game {

ENGINE_REGISTER_COMPONENT(NextButton)

void NextButton::describe(engine::TypeBuilder<NextButton>& t) {
    t.op<&NextButton::LoadNextLevel>("LoadNextLevel");
}

void NextButton::OnStart() {
    auto* button = gameObject().getComponent<engine::Button>();
    if (!button) {
        engine::logWarning("NextButton on " + gameObject().path() + " has no Button to listen to");
        return;
    }
    button->addListener([self = engine::Ref<NextButton>(this)] {
        if (self) self->LoadNextLevel();
    });
}

void NextButton::LoadNextLevel() {
    // The same scene as the level manager's own LoadNextLevel.
    GameManager::loadLevelToPlayNext(engine());
    MusicSwitch::toNextLevel(engine());
}

} // namespace game
