#include "engine/ui/Image.h"

#include "engine/ui/UiLayout.h"

namespace engine {

ENGINE_REGISTER_COMPONENT(Image)

void Image::describe(TypeBuilder<Image>& t) {
    t.field<&Image::sprite>("sprite")
        .field<&Image::color>("color")
        .field<&Image::preserveAspect>("preserveAspect")
        .field<&Image::raycastTarget>("raycastTarget");
}

namespace {

// Noted for the routing, which lets an image catch the pointer, and the checks of what is drawn.
[[maybe_unused]] const bool laidOut = UiLayout::addElement<Image>(
    {.note = [](UiLayout::Node& n, Component& c) { n.image = &static_cast<Image&>(c); }});

} // namespace

} // namespace engine
