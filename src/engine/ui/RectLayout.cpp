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
    UiLayout::placeNow(*this);
}

namespace {

[[maybe_unused]] const bool laidOut = UiLayout::addElement<RectLayout>(
    {.place = [](UiLayout::Node& n, Component& c, Vec2 parentMin, Vec2 parentMax) {
        auto& rl = static_cast<RectLayout&>(c);
        UiLayout::place(rl, parentMin, parentMax);
        n.rectMin = rl.rectMin;
        n.rectMax = rl.rectMax;
    }});

} // namespace

} // namespace engine
