#include "engine/ui/ScrollView.h"

#include "engine/ui/UiLayout.h"

#include "engine/scene/Engine.h"

#include <algorithm>
#include <cmath>

namespace engine {

ENGINE_REGISTER_COMPONENT(ScrollView)

void ScrollView::describe(TypeBuilder<ScrollView>& t) {
    t.field<&ScrollView::content>("content")
        .field<&ScrollView::panelSpacing>("panelSpacing")
        .field<&ScrollView::snapDuration>("snapDuration")
        .field<&ScrollView::clip>("clip")
        .field<&ScrollView::flickSpeed>("flickSpeed")
        .field<&ScrollView::current_>("currentPanel")
        .runtime()
        .field<&ScrollView::position_>("scrollPosition")
        .runtime()
        .op<&ScrollView::GoToPanel>("GoToPanel")
        .op<&ScrollView::Step>("Step");
}

int ScrollView::panelCount() const {
    GameObject* c = content.get();
    return c ? static_cast<int>(c->children().size()) : 0;
}

GameObject* ScrollView::panel(int index) const {
    GameObject* c = content.get();
    return c && index >= 0 ? c->child(static_cast<std::size_t>(index)) : nullptr;
}

void ScrollView::GoToPanel(int index) {
    int n = panelCount();
    if (n == 0) return;
    current_ = std::clamp(index, 0, n - 1);
    dragging_ = false;
    from_ = position_;
    elapsed_ = 0.0f;
    moving_ = std::fabs(from_ - static_cast<float>(current_)) > 1e-4f;
    if (!moving_) position_ = static_cast<float>(current_);
}

void ScrollView::Step(int panels) {
    GoToPanel(current_ + panels);
}

void ScrollView::OnFrame() {
    if (!moving_ || dragging_) return;
    elapsed_ += engine().time().unscaledDeltaTime();
    float t = snapDuration > 1e-4f ? std::min(1.0f, elapsed_ / snapDuration) : 1.0f;
    // Ease out: quick off the finger, settling gently on the panel.
    float k = 1.0f - (1.0f - t) * (1.0f - t) * (1.0f - t);
    position_ = from_ + (static_cast<float>(current_) - from_) * k;
    if (t >= 1.0f) {
        position_ = static_cast<float>(current_);
        moving_ = false;
    }
}

void ScrollView::OnDeactivate() {
    if (dragging_) endDrag();
}

namespace {
// In full precision: a float clock steps in tens of milliseconds after days of running, which is the
// length of a flick.
double realNow(const Component& c) {
    GameObject& go = c.gameObject();
    return go.engine() ? go.engine()->time().preciseUnscaledTime() : 0.0;
}
} // namespace

void ScrollView::beginDrag() {
    dragging_ = true;
    moving_ = false;
    dragStart_ = position_;
    lastOffset_ = 0.0f;
    lastDragTime_ = realNow(*this);
    velocity_ = 0.0f;
}

void ScrollView::dragTo(float offset) {
    if (!dragging_) return;
    const double now = realNow(*this);
    const float dt = static_cast<float>(now - lastDragTime_);
    if (offset == lastOffset_) {
        // A finger that has stopped has no flick left in it; a frame shorter than the mouse's report
        // interval may just have had no report.
        if (dt > 0.012f) velocity_ = 0.0f;
    } else if (dt > 1e-4f) {
        float v = (offset - lastOffset_) / dt;
        velocity_ = 0.7f * v + 0.3f * velocity_;
        lastOffset_ = offset;
        lastDragTime_ = now;
    }
    float s = spacing() > 1.0f ? spacing() : 1.0f;
    float last = static_cast<float>(std::max(0, panelCount() - 1));
    // A little give past either end, so the view shows it is at its last panel.
    position_ = std::clamp(dragStart_ - offset / s, -0.25f, last + 0.25f);
}

void ScrollView::endDrag() {
    dragging_ = false;
    int target = static_cast<int>(std::lround(position_));
    // The content follows the finger: moving it left (a negative offset) brings the next panel in.
    if (velocity_ < -flickSpeed) target = std::max(target, static_cast<int>(std::floor(position_)) + 1);
    if (velocity_ > flickSpeed) target = std::min(target, static_cast<int>(std::ceil(position_)) - 1);
    velocity_ = 0.0f;
    GoToPanel(target);
}

void ScrollView::layoutContent(float width, float centreX) {
    viewWidth_ = width > 1.0f ? width : 1.0f;
    GameObject* c = content.get();
    if (!c) return;
    float s = spacing();
    Vec3 cp = c->localPosition();
    float cx = centreX - position_ * s;
    if (cp.x != cx) c->setLocalPosition({cx, cp.y, cp.z});
    for (std::size_t i = 0; i < c->children().size(); ++i) {
        GameObject& p = *c->children()[i];
        Vec3 pp = p.localPosition();
        float px = static_cast<float>(i) * s;
        if (pp.x != px) p.setLocalPosition({px, pp.y, pp.z});
    }
}

namespace {

[[maybe_unused]] const bool laidOut = UiLayout::addElement<ScrollView>(
    {.note = [](UiLayout::Node& n, Component& c) { n.scroll = &static_cast<ScrollView&>(c); },
     // The view places its panels before they are laid out themselves.
     .arrange =
         [](UiLayout::Node& n, Component& c) {
             auto& view = static_cast<ScrollView&>(c);
             if (view.enabled())
                 view.layoutContent(n.rectMax.x - n.rectMin.x, (n.rectMin.x + n.rectMax.x) * 0.5f);
         },
     // Its panels show only within its rectangle on the screen, and within the clip it is in.
     .clipChildren =
         [](const UiLayout::Node& n, Component& c, UiLayout::Node& childClip) {
             auto& view = static_cast<ScrollView&>(c);
             if (!view.enabled() || !view.clip) return;
             Vec2 c0 = n.toScreen.apply(n.rectMin), c1 = n.toScreen.apply(n.rectMax);
             Vec2 c2 = n.toScreen.apply({n.rectMin.x, n.rectMax.y}),
                  c3 = n.toScreen.apply({n.rectMax.x, n.rectMin.y});
             float x0 = std::min({c0.x, c1.x, c2.x, c3.x}), x1 = std::max({c0.x, c1.x, c2.x, c3.x});
             float y0 = std::min({c0.y, c1.y, c2.y, c3.y}), y1 = std::max({c0.y, c1.y, c2.y, c3.y});
             if (childClip.clipped) {
                 x0 = std::max(x0, childClip.clipX0);
                 y0 = std::max(y0, childClip.clipY0);
                 x1 = std::min(x1, childClip.clipX1);
                 y1 = std::min(y1, childClip.clipY1);
             }
             childClip.clipped = true;
             childClip.clipX0 = x0;
             childClip.clipY0 = y0;
             childClip.clipX1 = std::max(x0, x1);
             childClip.clipY1 = std::max(y0, y1);
         }});

} // namespace

} // namespace engine
