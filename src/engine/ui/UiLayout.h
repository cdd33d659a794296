#pragma once

#include "engine/core/Affine2.h"
#include "engine/core/Ref.h"
#include "engine/core/Vec2.h"

#include <vector>

namespace engine {

class Button;
class Canvas;
class Component;
class ComponentType;
class Engine;
class GameObject;
class Image;
class Joystick;
class RectLayout;
class ScrollView;
class Text;

/// Lays out every canvas of a scene and lists its active objects in drawing order, with where each
/// lands on the screen. Drawing and pointer routing both read the list, so what is hit is exactly what
/// is drawn. Rebuilt whenever it is needed; the list keeps its memory between frames.
class UiLayout {
public:
    struct Node {
        GameObject* object = nullptr;
        /// Index of the parent node, -1 for a canvas.
        int parent = -1;
        /// The object's own frame (reference pixels, origin at its pivot, y up) to screen pixels.
        Affine2 toScreen;
        /// The object's rectangle in its own frame.
        Vec2 rectMin, rectMax;
        /// The screen area a scroll view above clips it to (pixels); `clipped` false: the whole screen.
        bool clipped = false;
        float clipX0 = 0, clipY0 = 0, clipX1 = 0, clipY1 = 0;
        Image* image = nullptr;
        Text* text = nullptr;
        Button* button = nullptr;
        Joystick* joystick = nullptr;
        ScrollView* scroll = nullptr;
    };

    /// A rectangle in an object's own frame.
    struct Rect {
        Vec2 min, max;
    };

    /// How one kind of user-interface element takes part in the layout, registered beside the element's
    /// class (addElement): what it notes on its node, how it places its object, how it lays out what it
    /// holds and how it cuts what its children show; each may be left out. The walk calls these and
    /// names no element, so a new kind of element needs no edit here.
    struct Element {
        /// Notes the element on its node, for the drawing and the routing that read it.
        void (*note)(Node& node, Component& element) = nullptr;
        /// Places the element's object in its parent's rectangle (reference pixels) and gives the node
        /// its own rectangle: `parent` is the whole of it, `safe` its part inside the screen's safe area.
        void (*place)(Node& node, Component& element, const Rect& parent, const Rect& safe) = nullptr;
        /// Lays out what the node holds, once every element of the node is placed and before its
        /// children are visited.
        void (*arrange)(Node& node, Component& element) = nullptr;
        /// Cuts what the node's children show to a part of the screen, once the node's place on the
        /// screen is known: `childClip` comes with the node's own clip and is narrowed.
        void (*clipChildren)(const Node& node, Component& element, Node& childClip) = nullptr;
    };
    /// Registers how elements of class T take part in the layout, at start-up (from T's own source).
    template <class T> static bool addElement(const Element& element) {
        return addElement(T::staticType(), element);
    }

    /// Lays out and lists every active canvas for a screen of `width` x `height` pixels. Where the
    /// screen has a safe area (Input::safeArea: a phone's notch and rounded corners), an object
    /// stretched over all of its parent (anchors 0 to 1, no size added), or without a layout of its
    /// own, still spans the whole of the parent, so backgrounds and covers fill the screen; every
    /// other object is laid out in the part of its parent inside the safe area, so buttons, texts and
    /// the HUD stay clear of the notch.
    void build(Engine& engine, int width, int height);
    const std::vector<Node>& nodes() const { return nodes_; }
    /// Forgets the list (its objects are gone after a scene load).
    void clear() {
        nodes_.clear();
        canvases_.clear();
        focus.reset();
    }

    /// The object the keyboard or gamepad focus is drawn around, or empty (set by the routing; a
    /// rebuild keeps it).
    Ref<GameObject> focus;

    /// Whether the screen point lies in the node's rectangle and inside its clip area.
    bool contains(const Node& node, Vec2 pixel) const;
    /// The screen point in the node's own frame.
    static Vec2 toLocal(const Node& node, Vec2 pixel) { return node.toScreen.applyInverse(pixel); }
    /// The topmost node under the point that catches the pointer (a button, joystick, scroll view or
    /// an image that is a raycast target), or -1.
    int hitTest(Vec2 pixel) const;
    /// The node itself or its nearest ancestor that handles the pointer, or -1.
    int handlerOf(int node) const;
    /// The nearest scroll view node at or above `node`, or -1.
    int scrollAbove(int node) const;

    /// Places one object from its parent's last layout, for objects made between two layouts.
    static void placeNow(RectLayout& layout);
    /// Syncs an object's local position with its layout inside a parent rectangle and computes its
    /// own rectangle.
    static void place(RectLayout& layout, Vec2 parentMin, Vec2 parentMax);

private:
    static bool addElement(const ComponentType& type, const Element& element);
    /// Notes the elements of `object` on its node; with `laying`, also lists those that lay out (in
    /// `laying_`).
    void noteElements(Node& node, GameObject& object, bool laying);
    void visit(GameObject& object, int parent, const Affine2& parentToScreen, Rect parentRect,
               Rect parentSafe, const Node& clip);
    /// The part of `rect` (in the frame `toScreen` maps to the screen) inside the safe area.
    Rect safePart(const Affine2& toScreen, Rect rect) const;
    bool hasSafeArea_ = false;
    /// The safe area on the screen, in pixels (y down).
    Vec2 safeMin_, safeMax_;
    std::vector<Node> nodes_;
    std::vector<Canvas*> canvases_;
    /// The elements that lay out on the objects being visited, and their components; each visit uses
    /// the end of the list and gives it back before it visits the children.
    std::vector<std::pair<const Element*, Component*>> laying_;
};

} // namespace engine
