/*
 * Turns a click into a scroll step; the sound comes first and plays even when no scroll view is
 * set.
 */
#include "game/menu/ScrollArrow.h"

#include "engine/scene/Engine.h"
#include "game/audio/ClickSound.h"

namespace game {

ENGINE_REGISTER_COMPONENT(ScrollArrow)

void ScrollArrow::describe(engine::TypeBuilder<ScrollArrow>& t) {
    t.field<&ScrollArrow::scroll>("scroll").field<&ScrollArrow::step>("step").op<&ScrollArrow::Step>("Step");
}

void ScrollArrow::Step() {
    ClickSound::play(engine());
    if (scroll) scroll->Step(step);
}

} // namespace game
