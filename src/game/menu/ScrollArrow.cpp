#include "game/menu/ScrollArrow.h"

#include "engine/core/Log.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "game/audio/ClickSound.h"

namespace game {

ENGINE_REGISTER_COMPONENT(ScrollArrow)

void ScrollArrow::describe(engine::TypeBuilder<ScrollArrow>& t) {
    t.field<&ScrollArrow::scroll>("scroll").field<&ScrollArrow::step>("step").op<&ScrollArrow::Step>("Step");
}

void ScrollArrow::OnStart() {
    auto* button = gameObject().getComponent<engine::Button>();
    if (!button) {
        engine::logWarning("ScrollArrow on " + gameObject().path() + " has no Button to listen to");
        return;
    }
    button->addListener([self = engine::Ref<ScrollArrow>(this)] {
        if (self) self->Step();
    });
}

void ScrollArrow::Step() {
    ClickSound::play(engine());
    if (scroll) scroll->Step(step);
}

} // namespace game
