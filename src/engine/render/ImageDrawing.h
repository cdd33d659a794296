#pragma once

#include "engine/ui/UiLayout.h"

namespace engine {

class Image;
class UiPass;

/// How a user-interface image is drawn (registered with the UI pass, under its node's other elements):
/// its sprite, or a plain rectangle of its colour, over its node's rectangle (centred in its own
/// proportions with `preserveAspect`), in its colour times its button's look, in tiles when large.
/// While it is still transparent, about to fade in, its rasters are asked for and nothing is drawn.
class ImageDrawing {
public:
    static void draw(Image& image, const UiLayout::Node& node, UiPass& pass);
};

} // namespace engine
