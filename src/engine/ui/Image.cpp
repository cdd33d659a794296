/*
 * Registers the component and describes its four settings; the renderer's sprite slot is left out
 * of them.
 */
#include "engine/ui/Image.h"

namespace engine {

ENGINE_REGISTER_COMPONENT(Image)

void Image::describe(TypeBuilder<Image>& t) {
    t.field<&Image::sprite>("sprite")
        .field<&Image::color>("color")
        .field<&Image::preserveAspect>("preserveAspect")
        .field<&Image::raycastTarget>("raycastTarget");
}

} // namespace engine
