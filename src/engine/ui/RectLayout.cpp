/*
 * Registers the component and places a new object as soon as it is created.
 */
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

} // namespace engine
