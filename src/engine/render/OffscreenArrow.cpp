#include "engine/render/OffscreenArrow.h"

namespace engine {

ENGINE_REGISTER_COMPONENT(OffscreenArrow)

void OffscreenArrow::describe(TypeBuilder<OffscreenArrow>& t) {
    t.field<&OffscreenArrow::sprite>("sprite")
        .field<&OffscreenArrow::badge>("badge")
        .field<&OffscreenArrow::size>("size")
        .field<&OffscreenArrow::margin>("margin");
}

} // namespace engine
