#pragma once

#include "engine/core/Affine2.h"
#include "engine/core/Vec2.h"
#include "engine/render/DrawTable.h"
#include "engine/render/DrawnImage.h"
#include "engine/render/DrawnText.h"
#include "engine/render/RenderBackend.h"
#include "engine/ui/UiLayout.h"

#include <vector>

namespace engine {

class Component;

/// Draws every canvas, node by node in the layout's order, cut to the scroll view above each node, and
/// the keyboard's focus ring once the focused object and everything on it are drawn. On each node the
/// user-interface elements of the kinds that registered a drawing (add) are drawn by their own draw
/// functions, lower layers first. A new kind of element registers its drawing in a source file of its
/// own and needs no edit here.
class UiPass {
public:
    /// A draw function: draws `element`, which is on `node`'s object.
    using DrawFn = void (*)(Component& element, const UiLayout::Node& node, UiPass& pass);
    /// Which elements of one node draw over which.
    enum Layer {
        /// Images and plain rectangles.
        kFill = 0,
        /// Controls drawn over their node's image (the joystick).
        kControl = 1,
        /// Labels, over everything else on their node.
        kLabel = 2,
    };

    /// Registers how elements of class T are drawn, at start-up: `Draw` draws one, in `layer`.
    template <class T, void (*Draw)(T&, const UiLayout::Node&, UiPass&)> static bool add(Layer layer) {
        return Table::add(
            T::staticType(),
            [](Component& c, const UiLayout::Node& node, UiPass& pass) {
                Draw(static_cast<T&>(c), node, pass);
            },
            layer);
    }

    explicit UiPass(RenderBackend& backend);

    /// Draws the laid-out canvases over what is drawn.
    void draw(const UiLayout& ui);

    /// For the draw functions: the back end to draw with.
    RenderBackend& backend() { return backend_; }
    /// The screen corners of the rectangle from `lo` to `hi` in a node's frame (y up), clockwise from
    /// its top left, as the back end takes a quad.
    static void corners(const Affine2& toScreen, Vec2 lo, Vec2 hi, Vec2 (&out)[4]);
    /// Notes the image of `node` drawn on the quad `corners` for drawnImages(), where any of it shows.
    void noteImage(const UiLayout::Node& node, const Vec2 (&corners)[4], DrawnImage::Shown shown);
    /// Notes the label of `node` drawn on the quad `corners` at `fontSize` (reference pixels).
    void noteText(const UiLayout::Node& node, const Vec2 (&corners)[4], float fontSize);

    /// Every text label drawn in the last frame, in drawing order.
    const std::vector<DrawnText>& drawnTexts() const { return drawnTexts_; }
    /// Every image drawn in the last frame, in drawing order, and how much of it was drawn.
    const std::vector<DrawnImage>& drawnImages() const { return drawnImages_; }

private:
    using Table = DrawTable<UiPass, DrawFn>;
    void drawNode(const UiLayout::Node& node);
    /// The keyboard focus: a ring around the node's rectangle.
    void drawFocusRing(const UiLayout::Node& node);

    RenderBackend& backend_;
    /// The elements of the node being drawn, one slot a registered kind.
    std::vector<Component*> found_;
    std::vector<DrawnText> drawnTexts_;
    std::vector<DrawnImage> drawnImages_;
};

} // namespace engine
