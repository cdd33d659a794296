#include "engine/ui/UiLayout.h"

#include "engine/scene/Engine.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Joystick.h"
#include "engine/ui/RectLayout.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Text.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

/// Canvases anywhere in the tree; the search stops at a canvas, whose subtree is the user interface.
void findCanvases(GameObject& go, std::vector<Canvas*>& out) {
    if (!go.activeSelf() || !go.subtreeHas(kHookUiRoot)) return;
    for (const auto& c : go.components())
        if (&c->type() == &Canvas::staticType() && c->enabled()) {
            out.push_back(static_cast<Canvas*>(c.get()));
            return;
        }
    for (const auto& child : go.children())
        findCanvases(*child, out);
}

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
            min = size * -0.5f;
            max = size * 0.5f;
            return true;
        }
    }
    return false;
}

} // namespace

void UiLayout::place(RectLayout& rl, Vec2 pmin, Vec2 pmax) {
    Vec2 pspan = pmax - pmin;
    Vec2 a0{pmin.x + rl.anchorMin.x * pspan.x, pmin.y + rl.anchorMin.y * pspan.y};
    Vec2 a1{pmin.x + rl.anchorMax.x * pspan.x, pmin.y + rl.anchorMax.y * pspan.y};
    Vec2 size{a1.x - a0.x + rl.sizeDelta.x, a1.y - a0.y + rl.sizeDelta.y};
    // The anchored position moves the pivot from the point between the anchors that the pivot picks.
    Vec2 ref{a0.x + (a1.x - a0.x) * rl.pivot.x, a0.y + (a1.y - a0.y) * rl.pivot.y};
    GameObject& go = rl.gameObject();
    Vec3 local = go.localPosition();
    if (rl.laidOut && (local.x != rl.lastLocal.x || local.y != rl.lastLocal.y)) {
        // Code or an animation moved the object: that is the new anchored position.
        rl.anchoredPosition = {local.x - ref.x, local.y - ref.y};
    } else {
        Vec2 want = ref + rl.anchoredPosition;
        if (!near(want.x, local.x) || !near(want.y, local.y)) go.setLocalPosition({want.x, want.y, local.z});
    }
    Vec3 now = go.localPosition();
    rl.lastLocal = {now.x, now.y};
    rl.rectMin = {-rl.pivot.x * size.x, -rl.pivot.y * size.y};
    rl.rectMax = {(1.0f - rl.pivot.x) * size.x, (1.0f - rl.pivot.y) * size.y};
    rl.laidOut = true;
}

void UiLayout::placeNow(RectLayout& rl) {
    Vec2 min, max;
    if (rectOf(rl.gameObject().parent(), min, max)) place(rl, min, max);
}

UiLayout::Rect UiLayout::safePart(const Affine2& toScreen, Rect rect) const {
    if (!hasSafeArea_) return rect;
    const Vec2 corners[] = {safeMin_, safeMax_, {safeMin_.x, safeMax_.y}, {safeMax_.x, safeMin_.y}};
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
        Affine2 toScreen{s, 0, 0, -s, width * 0.5f, height * 0.5f};
        Node n;
        n.object = &go;
        n.toScreen = toScreen;
        n.rectMin = size * -0.5f;
        n.rectMax = size * 0.5f;
        for (const auto& c : go.components()) {
            if (&c->type() == &Image::staticType()) n.image = static_cast<Image*>(c.get());
            if (&c->type() == &Text::staticType()) n.text = static_cast<Text*>(c.get());
        }
        int index = static_cast<int>(nodes_.size());
        nodes_.push_back(n);
        const Rect full{n.rectMin, n.rectMax};
        const Rect safe = safePart(toScreen, full);
        for (std::size_t i = 0; i < go.children().size(); ++i)
            visit(*go.children()[i], index, toScreen, full, safe, noClip);
    }
}

void UiLayout::visit(GameObject& go, int parent, const Affine2& parentToScreen, Rect parentRect,
                     Rect parentSafe, const Node& clip) {
    if (!go.activeSelf()) return;
    Node n;
    n.object = &go;
    n.parent = parent;
    n.rectMin = parentRect.min;
    n.rectMax = parentRect.max;
    n.clipped = clip.clipped;
    n.clipX0 = clip.clipX0;
    n.clipY0 = clip.clipY0;
    n.clipX1 = clip.clipX1;
    n.clipY1 = clip.clipY1;
    RectLayout* rl = nullptr;
    for (const auto& c : go.components()) {
        const ComponentType* t = &c->type();
        Component* p = c.get();
        if (t == &RectLayout::staticType())
            rl = static_cast<RectLayout*>(p);
        else if (t == &Image::staticType())
            n.image = static_cast<Image*>(p);
        else if (t == &Text::staticType())
            n.text = static_cast<Text*>(p);
        else if (t == &Button::staticType())
            n.button = static_cast<Button*>(p);
        else if (t == &Joystick::staticType())
            n.joystick = static_cast<Joystick*>(p);
        else if (t == &ScrollView::staticType())
            n.scroll = static_cast<ScrollView*>(p);
    }
    if (rl) {
        const bool stretched = rl->anchorMin.x == 0.0f && rl->anchorMin.y == 0.0f &&
                               rl->anchorMax.x == 1.0f && rl->anchorMax.y == 1.0f &&
                               rl->sizeDelta.x == 0.0f && rl->sizeDelta.y == 0.0f;
        const Rect& in = stretched ? parentRect : parentSafe;
        place(*rl, in.min, in.max);
        n.rectMin = rl->rectMin;
        n.rectMax = rl->rectMax;
    }
    // The view places its panels before they are laid out themselves.
    if (n.scroll && n.scroll->enabled())
        n.scroll->layoutContent(n.rectMax.x - n.rectMin.x, (n.rectMin.x + n.rectMax.x) * 0.5f);
    Vec3 lp = go.localPosition();
    Vec3 ls = go.localScale();
    n.toScreen = parentToScreen.then(Affine2::fromTransform({lp.x, lp.y}, go.localRotation(), {ls.x, ls.y}));
    int index = static_cast<int>(nodes_.size());
    nodes_.push_back(n);

    Node childClip = n;
    if (n.scroll && n.scroll->enabled() && n.scroll->clip) {
        Vec2 c0 = n.toScreen.apply(n.rectMin), c1 = n.toScreen.apply(n.rectMax);
        Vec2 c2 = n.toScreen.apply({n.rectMin.x, n.rectMax.y}),
             c3 = n.toScreen.apply({n.rectMax.x, n.rectMin.y});
        float x0 = std::min({c0.x, c1.x, c2.x, c3.x}), x1 = std::max({c0.x, c1.x, c2.x, c3.x});
        float y0 = std::min({c0.y, c1.y, c2.y, c3.y}), y1 = std::max({c0.y, c1.y, c2.y, c3.y});
        if (clip.clipped) {
            x0 = std::max(x0, clip.clipX0);
            y0 = std::max(y0, clip.clipY0);
            x1 = std::min(x1, clip.clipX1);
            y1 = std::min(y1, clip.clipY1);
        }
        childClip.clipped = true;
        childClip.clipX0 = x0;
        childClip.clipY0 = y0;
        childClip.clipX1 = std::max(x0, x1);
        childClip.clipY1 = std::max(y0, y1);
    }
    Affine2 toScreen = n.toScreen;
    const Rect full{n.rectMin, n.rectMax};
    const Rect safe = safePart(toScreen, full);
    for (std::size_t i = 0; i < go.children().size(); ++i)
        visit(*go.children()[i], index, toScreen, full, safe, childClip);
}

bool UiLayout::contains(const Node& n, Vec2 p) const {
    if (n.clipped && (p.x < n.clipX0 || p.x >= n.clipX1 || p.y < n.clipY0 || p.y >= n.clipY1)) return false;
    Vec2 l = toLocal(n, p);
    return l.x >= n.rectMin.x && l.x <= n.rectMax.x && l.y >= n.rectMin.y && l.y <= n.rectMax.y;
}

int UiLayout::hitTest(Vec2 p) const {
    for (int i = static_cast<int>(nodes_.size()) - 1; i >= 0; --i) {
        const Node& n = nodes_[static_cast<std::size_t>(i)];
        if (n.parent < 0) continue;
        bool catches = (n.button && n.button->enabled()) || (n.joystick && n.joystick->enabled()) ||
                       (n.scroll && n.scroll->enabled()) ||
                       (n.image && n.image->enabled() && n.image->raycastTarget);
        if (catches && contains(n, p)) return i;
    }
    return -1;
}

int UiLayout::handlerOf(int i) const {
    for (; i >= 0; i = nodes_[static_cast<std::size_t>(i)].parent) {
        const Node& n = nodes_[static_cast<std::size_t>(i)];
        if ((n.button && n.button->enabled()) || (n.joystick && n.joystick->enabled()) ||
            (n.scroll && n.scroll->enabled()))
            return i;
    }
    return -1;
}

int UiLayout::scrollAbove(int i) const {
    for (; i >= 0; i = nodes_[static_cast<std::size_t>(i)].parent)
        if (nodes_[static_cast<std::size_t>(i)].scroll &&
            nodes_[static_cast<std::size_t>(i)].scroll->enabled())
            return i;
    return -1;
}

} // namespace engine
