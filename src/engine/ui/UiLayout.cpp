/*
 * Finds the canvases, walks each tree depth first and lists one node per active object, so a
 * parent stands before its children and later nodes lie on top. For each object, visit runs the
 * registered element functions, then hands its rectangle, transform and clip down to the children.
 * The queries read the finished list: hitTest from the end, handlerOf and scrollAbove up the
 * parent indexes. Between layouts each RectLayout keeps its last rectangle and position, which
 * place uses to notice that an object was moved.
 */
#include "engine/ui/UiLayout.h"

#include "engine/scene/Engine.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Joystick.h"
#include "engine/ui/RectLayout.h"
#include "engine/ui/ScrollView.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

/// Canvases anywhere in the tree; the search stops at a canvas, whose subtree is the user interface.
void findCanvases(GameObject& go, std::vector<Canvas*>& out) {
    // Skips inactive objects and branches without the canvas hook. A disabled canvas does not end
    // the search, so an enabled one below it is still found.
    if (!go.activeSelf() || !go.subtreeHas(kHookUiRoot)) return;
    for (const auto& c : go.components())
        if (&c->type() == &Canvas::staticType() && c->enabled()) {
            out.push_back(static_cast<Canvas*>(c.get()));
            return;
        }
    for (std::size_t i = 0; i < go.children().size(); ++i)
        if (go.childSubtreeHas(i, kHookUiRoot)) findCanvases(*go.children()[i], out);
}

/// Every kind of element registered, with its component type.
std::vector<std::pair<const ComponentType*, UiLayout::Element>>& elements() {
    // Filled during static initialisation, from other source files: made on first use.
    static std::vector<std::pair<const ComponentType*, UiLayout::Element>> all;
    return all;
}

// Points into the registry, so the result holds only until another registration, which may move
// the entries; laying_ keeps it no longer than one visit.
const UiLayout::Element* elementOf(const ComponentType& type) {
    for (const auto& [t, element] : elements())
        if (t == &type) return &element;
    return nullptr;
}

// A tolerance of a thousandth of a reference pixel, so rounding alone does not make place write a
// position again.
bool near(float a, float b) {
    return std::fabs(a - b) <= 1e-3f;
}

/// The rectangle a child of `object` is laid out in, from the last layout of the object or its nearest
/// ancestor that has one (an object without a layout spans its parent's rectangle).
bool rectOf(GameObject* object, Vec2& min, Vec2& max) {
    for (GameObject* o = object; o; o = o->parent()) {
        if (auto* rl = o->getComponent<RectLayout>(); rl && rl->laidOut) {
            min = rl->rectMin;
            max = rl->rectMax;
            return true;
        }
        if (auto* canvas = o->getComponent<Canvas>()) {
            Vec2 size = canvas->size();
            // A canvas has its origin at its centre: a size of 1080 by 1920 spans -540 to 540
            // across and -960 to 960 upwards.
            min = size * -0.5f;
            max = size * 0.5f;
            return true;
        }
    }
    return false;
}

} // namespace

// Returns a value so that a registration can initialise a static constant, which is how it runs at
// start-up.
bool UiLayout::addElement(const ComponentType& type, const Element& element) {
    elements().emplace_back(&type, element);
    return true;
}

// In a parent 1000 wide (-500 to 500), anchors 0 and 1 with a size delta of -40 give a width of
// 960, while both anchors at 0.5 with a delta of 200 give 200. With the pivot at 0.5 that last
// rectangle runs from -100 to 100 in the object's own frame, with the pivot at 0 from 0 to 200.
void UiLayout::place(RectLayout& rl, Vec2 pmin, Vec2 pmax) {
    Vec2 pspan = pmax - pmin;
    Vec2 a0{pmin.x + rl.anchorMin.x * pspan.x, pmin.y + rl.anchorMin.y * pspan.y};
    Vec2 a1{pmin.x + rl.anchorMax.x * pspan.x, pmin.y + rl.anchorMax.y * pspan.y};
    Vec2 size{a1.x - a0.x + rl.sizeDelta.x, a1.y - a0.y + rl.sizeDelta.y};
    // The anchored position moves the pivot from the point between the anchors that the pivot picks.
    Vec2 ref{a0.x + (a1.x - a0.x) * rl.pivot.x, a0.y + (a1.y - a0.y) * rl.pivot.y};
    GameObject& go = rl.gameObject();
    Vec3 local = go.localPosition();
    // lastLocal means something only after a first layout; before that the anchored position
    // decides. Later, a position moved to 30 with the reference point at 10 becomes an anchored
    // position of 20, and the object stays where it was put.
    if (rl.laidOut && (local.x != rl.lastLocal.x || local.y != rl.lastLocal.y)) {
        // Code or an animation moved the object: that is the new anchored position.
        rl.anchoredPosition = {local.x - ref.x, local.y - ref.y};
    } else {
        Vec2 want = ref + rl.anchoredPosition;
        if (!near(want.x, local.x) || !near(want.y, local.y)) go.setLocalPosition({want.x, want.y, local.z});
    }
    // Read back from the object, not taken from the wanted position, because the next layout
    // compares exactly and would take a difference for a move.
    Vec3 now = go.localPosition();
    rl.lastLocal = {now.x, now.y};
    rl.rectMin = {-rl.pivot.x * size.x, -rl.pivot.y * size.y};
    rl.rectMax = {(1.0f - rl.pivot.x) * size.x, (1.0f - rl.pivot.y) * size.y};
    rl.laidOut = true;
}

void UiLayout::placeNow(RectLayout& rl) {
    Vec2 min, max;
    // The search starts at the parent, as the object's own rectangle is what is being worked out.
    // With neither a laid-out ancestor nor a canvas above, nothing changes.
    if (rectOf(rl.gameObject().parent(), min, max)) place(rl, min, max);
}

UiLayout::Rect UiLayout::safePart(const Affine2& toScreen, Rect rect) const {
    if (!hasSafeArea_) return rect;
    const Vec2 corners[] = {safeMin_, safeMax_, {safeMin_.x, safeMax_.y}, {safeMax_.x, safeMin_.y}};
    // All four corners are mapped because the y axis flips and the frame may be rotated, so no
    // single corner is sure to be the lowest; the result is the box around them.
    Vec2 lo = toScreen.applyInverse(corners[0]), hi = lo;
    for (const Vec2& c : corners) {
        Vec2 l = toScreen.applyInverse(c);
        lo = {std::min(lo.x, l.x), std::min(lo.y, l.y)};
        hi = {std::max(hi.x, l.x), std::max(hi.y, l.y)};
    }
    Rect r{{std::max(rect.min.x, lo.x), std::max(rect.min.y, lo.y)},
           {std::min(rect.max.x, hi.x), std::min(rect.max.y, hi.y)}};
    // A rectangle wholly outside the safe area keeps a line of it, at the nearest side.
    r.max = {std::max(r.min.x, r.max.x), std::max(r.min.y, r.max.y)};
    return r;
}

void UiLayout::build(Engine& engine, int width, int height) {
    nodes_.clear();
    canvases_.clear();
    const Input::Insets& inset = engine.input().safeArea();
    // Insets that would use up the whole width or height are ignored, since no area would be left
    // to lay out in.
    hasSafeArea_ = inset.any() && inset.left + inset.right < static_cast<float>(width) &&
                   inset.top + inset.bottom < static_cast<float>(height);
    safeMin_ = {inset.left, inset.top};
    safeMax_ = {static_cast<float>(width) - inset.right, static_cast<float>(height) - inset.bottom};
    for (const auto* roots : {&engine.sceneRoots(), &engine.keptRoots()})
        for (std::size_t i = 0; i < roots->size(); ++i)
            findCanvases(*(*roots)[i], canvases_);
    // By order, keeping hierarchy order among equals; an insertion sort, as there are only a few.
    for (std::size_t i = 1; i < canvases_.size(); ++i)
        for (std::size_t j = i; j > 0 && canvases_[j - 1]->sortingOrder > canvases_[j]->sortingOrder; --j)
            std::swap(canvases_[j - 1], canvases_[j]);
    Node noClip;
    for (Canvas* canvas : canvases_) {
        GameObject& go = canvas->gameObject();
        float s = canvas->scaleFor(width, height);
        Vec2 size{width / s, height / s};
        // Scales reference pixels to the screen, flips y and moves the origin to the middle. A 720
        // by 1280 screen at scale 0.5 is 1440 by 2560 reference pixels, and the top edge, y 1280,
        // lands on screen row 0.
        Affine2 toScreen{s, 0, 0, -s, width * 0.5f, height * 0.5f};
        Node n;
        n.object = &go;
        n.toScreen = toScreen;
        n.rectMin = size * -0.5f;
        n.rectMax = size * 0.5f;
        // A canvas takes its rectangle from the screen, so its elements are noted but not asked to
        // place, arrange or clip.
        noteElements(n, go, false);
        int index = static_cast<int>(nodes_.size());
        nodes_.push_back(n);
        const Rect full{n.rectMin, n.rectMax};
        const Rect safe = safePart(toScreen, full);
        for (std::size_t i = 0; i < go.children().size(); ++i)
            visit(*go.children()[i], index, toScreen, full, safe, noClip);
    }
}

void UiLayout::noteElements(Node& n, GameObject& go, bool laying) {
    for (const auto& c : go.components()) {
        const Element* e = elementOf(c->type());
        if (!e) continue;
        if (e->note) e->note(n, *c);
        if (laying && (e->place || e->arrange || e->clipChildren)) laying_.emplace_back(e, c.get());
    }
}

void UiLayout::visit(GameObject& go, int parent, const Affine2& parentToScreen, Rect parentRect,
                     Rect parentSafe, const Node& clip) {
    if (!go.activeSelf()) return;
    Node n;
    n.object = &go;
    n.parent = parent;
    // Without an element that places it, the object keeps its parent's whole rectangle.
    n.rectMin = parentRect.min;
    n.rectMax = parentRect.max;
    n.clipped = clip.clipped;
    n.clipX0 = clip.clipX0;
    n.clipY0 = clip.clipY0;
    n.clipX1 = clip.clipX1;
    n.clipY1 = clip.clipY1;
    // Each element laid out in turn: the object placed in its parent, what it holds arranged, its place
    // on the screen, and the part of the screen its children are cut to.
    const std::size_t first = laying_.size();
    noteElements(n, go, true);
    // Separate passes: every element places before any arranges, so arranging sees the final
    // rectangle whatever the order of the components.
    for (std::size_t i = first; i < laying_.size(); ++i)
        if (laying_[i].first->place) laying_[i].first->place(n, *laying_[i].second, parentRect, parentSafe);
    for (std::size_t i = first; i < laying_.size(); ++i)
        if (laying_[i].first->arrange) laying_[i].first->arrange(n, *laying_[i].second);
    // Read only now, because placing may have moved the object.
    Vec3 lp = go.localPosition();
    Vec3 ls = go.localScale();
    n.toScreen = parentToScreen.then(Affine2::fromTransform({lp.x, lp.y}, go.localRotation(), {ls.x, ls.y}));
    int index = static_cast<int>(nodes_.size());
    nodes_.push_back(n);
    // The copy alone is narrowed; the node already listed keeps the clip from above, so an element
    // does not cut its own object.
    Node childClip = n;
    for (std::size_t i = first; i < laying_.size(); ++i)
        if (laying_[i].first->clipChildren) laying_[i].first->clipChildren(n, *laying_[i].second, childClip);
    // Given back before the children are visited, as they append to the same list.
    laying_.resize(first);

    Affine2 toScreen = n.toScreen;
    const Rect full{n.rectMin, n.rectMax};
    const Rect safe = safePart(toScreen, full);
    for (std::size_t i = 0; i < go.children().size(); ++i)
        visit(*go.children()[i], index, toScreen, full, safe, childClip);
}

// The clip area is tested in screen pixels and leaves out its right and bottom edges: from 100 to
// 200, 199 is inside and 200 is not. The rectangle is tested in the node's own frame, so rotation
// and scale are allowed for, and includes all its edges.
bool UiLayout::contains(const Node& n, Vec2 p) const {
    if (n.clipped && (p.x < n.clipX0 || p.x >= n.clipX1 || p.y < n.clipY0 || p.y >= n.clipY1)) return false;
    Vec2 l = toLocal(n, p);
    return l.x >= n.rectMin.x && l.x <= n.rectMax.x && l.y >= n.rectMin.y && l.y <= n.rectMax.y;
}

int UiLayout::hitTest(Vec2 p) const {
    for (int i = static_cast<int>(nodes_.size()) - 1; i >= 0; --i) {
        const Node& n = nodes_[static_cast<std::size_t>(i)];
        // The canvas itself is never hit, whatever components it carries.
        if (n.parent < 0) continue;
        bool catches = (n.button && n.button->enabled()) || (n.joystick && n.joystick->enabled()) ||
                       (n.scroll && n.scroll->enabled()) ||
                       (n.image && n.image->enabled() && n.image->raycastTarget);
        if (catches && contains(n, p)) return i;
    }
    return -1;
}

// An image can catch the pointer but does not handle it: one on a button leads up to the button,
// while one with no handler above gives -1 and still hides what lies beneath.
int UiLayout::handlerOf(int i) const {
    for (; i >= 0; i = nodes_[static_cast<std::size_t>(i)].parent) {
        const Node& n = nodes_[static_cast<std::size_t>(i)];
        if ((n.button && n.button->enabled()) || (n.joystick && n.joystick->enabled()) ||
            (n.scroll && n.scroll->enabled()))
            return i;
    }
    return -1;
}

// Climbs past buttons and joysticks, so a press on a button inside a scroll view finds the view
// too.
int UiLayout::scrollAbove(int i) const {
    for (; i >= 0; i = nodes_[static_cast<std::size_t>(i)].parent)
        if (nodes_[static_cast<std::size_t>(i)].scroll &&
            nodes_[static_cast<std::size_t>(i)].scroll->enabled())
            return i;
    return -1;
}

} // namespace engine
