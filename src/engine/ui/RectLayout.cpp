#include "engine/ui/RectLayout.h"

#include "engine/ui/UiLayout.h"

namespace engine {

ENGINE_REGISTER_COMPONENT(RectLayout)

void RectLayout::describe(TypeBuilder<RectLayout>& t) {
    t.field<&RectLayout::anchorMin>("anchorMin")
        .field<&RectLayout::anchorMax>("anchorMax")
        .field<&RectLayout::anchoredPosition>("anchoredPosition")
        .field<&RectLayout::sizeDelta>("sizeDelta")
        .field<&RectLayout::pivot>("pivot");
}

void RectLayout::OnCreate() {
    // Has no effect while no ancestor has a finished layout or a canvas; a later build places the
    // object then.
    UiLayout::placeNow(*this);
}

namespace {

[[maybe_unused]] const bool laidOut = UiLayout::addElement<RectLayout>(
    {.place = [](UiLayout::Node& n, Component& c, const UiLayout::Rect& parent, const UiLayout::Rect& safe) {
        auto& rl = static_cast<RectLayout&>(c);
        // Stretched over all of its parent (a background, a cover), it fills the screen, notch and all;
        // everything else keeps to the safe area.
        const bool stretched = rl.anchorMin.x == 0.0f && rl.anchorMin.y == 0.0f && rl.anchorMax.x == 1.0f &&
                               rl.anchorMax.y == 1.0f && rl.sizeDelta.x == 0.0f && rl.sizeDelta.y == 0.0f;
        const UiLayout::Rect& in = stretched ? parent : safe;
        UiLayout::place(rl, in.min, in.max);
        n.rectMin = rl.rectMin;
        n.rectMax = rl.rectMax;
    }});

} // namespace

} // namespace engine
