/*
 * Registers the sprite component under its own name and binds the five fields that scene data can
 * set; `spriteSlot` stays unbound.
 */
#include "engine/render/SpriteRenderer.h"

namespace engine {

ENGINE_REGISTER_COMPONENT(SpriteRenderer)

void SpriteRenderer::describe(TypeBuilder<SpriteRenderer>& t) {
    t.field<&SpriteRenderer::sprite>("sprite")
        .field<&SpriteRenderer::color>("color")
        .field<&SpriteRenderer::sortingOrder>("sortingOrder")
        .field<&SpriteRenderer::flipX>("flipX")
        .field<&SpriteRenderer::flipY>("flipY");
}

} // namespace engine
