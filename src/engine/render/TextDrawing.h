#pragma once

#include "engine/ui/UiLayout.h"

namespace engine {

class FontCache;
class Text;
class UiPass;

/// How a text label is drawn (registered with the UI pass, over everything else on its node): its
/// lines in DejaVu Sans, aligned in its node's rectangle and centred across it, rendered once into a
/// texture kept on the label (see TextTexture) until what it shows changes. A best-fit label is drawn
/// smaller where it would spill out of its rectangle.
class TextDrawing {
public:
    static void draw(Text& text, const UiLayout::Node& node, UiPass& pass);
    /// The size (reference pixels) a best-fit label is drawn at so it fits its node's rectangle, from
    /// its own size down to its smallest; kept on the label until its text, size, weight, rectangle or
    /// scale changes.
    static float fittedFontSize(Text& text, const UiLayout::Node& node, FontCache& fonts);
};

} // namespace engine
