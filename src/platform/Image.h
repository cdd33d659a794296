#pragma once

#include "platform/Color.h"
#include "platform/Component.h"
#include "platform/SpriteRef.h"

namespace engine {

/// A user-interface image filling its layout rectangle: a sprite, or a plain rectangle of `color`
/// when it has none.
class Image final : public Component {
    ENGINE_COMPONENT(Image)
public:
    SpriteRef sprite;
    Color color;
};

} // namespace engine
