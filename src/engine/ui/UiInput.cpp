/*
 * Turns pointer, finger and stick input into calls on buttons, joysticks and scroll views. At the
 * start of a frame afterInput rebuilds the layout, drops captures that no longer hold, then runs
 * the press, hold and release steps, which share the captured controls. A press captures, the
 * following frames act on the capture wherever the pointer goes, and a release ends it. Node
 * indexes and pointers go stale at each rebuild, so captures are kept as component references and
 * looked up again with find.
 */
#include "engine/ui/UiInput.h"

#include "engine/scene/Engine.h"
#include "engine/ui/Button.h"
#include "engine/ui/FocusScope.h"
#include "engine/ui/Joystick.h"
#include "engine/ui/ScrollView.h"

#include <algorithm>

namespace engine {

// The order matters: the layout comes first because all the rest reads its nodes, and the top
// scope next because beneathScope compares against it. Press, hold and release are tested
// separately, so a tap that starts and ends within one frame still goes through all its steps.
void UiInput::afterInput(Engine& engine) {
    Input& in = engine.input();
    layout_.build(engine, in.screenWidth(), in.screenHeight());
    topScope_ = topScope();
    Vec2 stick = in.keyboardStick();
    const auto& nodes = layout_.nodes();
    for (std::size_t i = 0; i < nodes.size(); ++i)
        if (nodes[i].joystick)
            // Beneath a panel the keys work the panel; the knob stays still.
            nodes[i].joystick->setStick(beneathScope(static_cast<int>(i)) ? Vec2{} : stick);

    // Whatever was captured may have gone inactive, been switched off or been covered by a panel since
    // the last frame.
    if (Joystick* j = joystick_.get()) {
        const UiLayout::Node* n = find(j);
        // find returns a pointer into the same node list, so subtracting its start gives back the
        // node's index.
        if (!j->enabled() || !n || beneathScope(static_cast<int>(n - nodes.data()))) {
            j->setDrag(false, {});
            joystick_.reset();
        }
    }
    if (ScrollView* s = scroll_.get(); s && (!s->enabled() || !find(s))) {
        // endDrag is sent only if beginDrag was, since a scroll view is captured at the press but
        // dragged only past the threshold.
        if (scrollDragging_) s->endDrag();
        scroll_.reset();
        scrollDragging_ = false;
    }

    Vec2 p = in.pointerPosition();
    if (in.pointerDown()) pointerDown(in, p);
    if (in.pointerHeld()) pointerHeld(p);
    if (in.pointerUp()) pointerUp(p);
    otherFingers(in);

    navigation_.update(engine, layout_);
    layout_.focus = navigation_.shown() ? navigation_.focused() : nullptr;
}

void UiInput::afterFrame(Engine& engine) {
    // Lays out what the frame changed, so positions read after the frame (dumps, tests) are current.
    layout_.build(engine, engine.input().screenWidth(), engine.input().screenHeight());
}

void UiInput::sceneLoaded(Engine&) {
    reset();
    fingerPresses_.clear();
    topScope_ = -1;
    layout_.clear();
    navigation_.reset();
}

// Lets go of whatever the primary pointer holds, telling each control first so that none stays
// pressed or dragged. Presses by other fingers are left alone.
void UiInput::reset() {
    if (Button* b = pressed_.get()) b->setPressed(false);
    if (Joystick* j = joystick_.get()) j->setDrag(false, {});
    if (ScrollView* s = scroll_.get(); s && scrollDragging_) s->endDrag();
    pressed_.reset();
    joystick_.reset();
    scroll_.reset();
    scrollDragging_ = false;
}

int UiInput::topScope() const {
    // The topmost is the last in drawing order, as the navigation finds it.
    const auto& nodes = layout_.nodes();
    int top = -1;
    for (std::size_t i = 0; i < nodes.size(); ++i)
        if (auto* s = nodes[i].object->getComponent<FocusScope>(); s && s->enabled())
            top = static_cast<int>(i);
    return top;
}

// Climbs the parents from the node: with the scope at node 9, a node 11 whose parent is 9 gives
// false, while a node 5 whose parents lead to the canvas without meeting 9 gives true.
bool UiInput::beneathScope(int node) const {
    if (topScope_ < 0 || node < 0) return false;
    const auto& nodes = layout_.nodes();
    for (int i = node; i >= 0; i = nodes[static_cast<std::size_t>(i)].parent)
        if (i == topScope_) return false;
    return true;
}

void UiInput::otherFingers(Input& in) {
    for (const Input::Finger& f : in.fingers()) {
        if (in.isPrimary(f.id)) continue;
        if (f.pressed) {
            int h = layout_.handlerOf(layout_.hitTest(f.position));
            if (h >= 0) {
                // Claimed for whichever handler was hit, even one that will not react, such as a
                // button that is not interactable.
                in.claimFinger(f.id);
                // Only buttons: the joystick and the scroll views follow the primary pointer alone.
                Button* b = layout_.nodes()[static_cast<std::size_t>(h)].button;
                if (b && b->interactable) {
                    b->setPressed(true);
                    fingerPresses_.emplace_back(f.id, b);
                }
            }
        }
        auto held = std::find_if(fingerPresses_.begin(), fingerPresses_.end(),
                                 [&](const auto& fp) { return fp.first == f.id; });
        // Also ends here for a finger whose press landed on no interactable button; sliding onto
        // one later does not press it.
        if (held == fingerPresses_.end()) continue;
        Button* b = held->second.get();
        const UiLayout::Node* n = b ? find(b) : nullptr;
        bool inside = n && layout_.contains(*n, f.position);
        if (!f.released) {
            if (b) b->setPressed(inside);
            continue;
        }
        // Erased before Click, so the iterator is not needed once the button's handler has run.
        fingerPresses_.erase(held);
        if (!b) continue;
        b->setPressed(false);
        int h = layout_.handlerOf(layout_.hitTest(f.position));
        if (h >= 0 && layout_.nodes()[static_cast<std::size_t>(h)].button == b) b->Click();
    }
    // A finger gone without a release (the scene changed under it) holds nothing.
    std::erase_if(fingerPresses_, [&](const auto& fp) {
        for (const Input::Finger& f : in.fingers())
            if (f.id == fp.first) return false;
        if (Button* b = fp.second.get()) b->setPressed(false);
        return true;
    });
}

// Matches by object, not by component, and gives null when the object is not in the current
// layout, for example because it is inactive.
const UiLayout::Node* UiInput::find(const Component* c) const {
    const GameObject* go = &c->gameObject();
    for (const auto& n : layout_.nodes())
        if (n.object == go) return &n;
    return nullptr;
}

void UiInput::dragJoystick(const UiLayout::Node& n, Vec2 p) {
    Joystick& j = *n.joystick;
    Vec2 local = UiLayout::toLocal(n, p);
    Vec2 centre = (n.rectMin + n.rectMax) * 0.5f;
    Vec2 span = n.rectMax - n.rectMin;
    // The value is the knob's place, and the knob sits under the finger until it meets the rim.
    float radius = 0.5f * (span.x < span.y ? span.x : span.y) * j.travel();
    Vec2 v = (local - centre) / (radius > 1e-3f ? radius : 1e-3f);
    if (v.length() > 1.0f) v = v.normalized();
    j.setDrag(true, v);
}

void UiInput::pointerDown(Input& in, Vec2 p) {
    reset();
    downAt_ = p;
    int hit = layout_.hitTest(p);
    int h = layout_.handlerOf(hit);
    int sv = layout_.scrollAbove(hit);
    // Captured beside the button, not instead of it: until the pointer has moved far enough, the
    // press may still become either a click or a drag.
    if (sv >= 0) scroll_ = layout_.nodes()[static_cast<std::size_t>(sv)].scroll;
    if (h < 0) return;
    in.claimPointer();
    const UiLayout::Node& n = layout_.nodes()[static_cast<std::size_t>(h)];
    if (n.joystick && beneathScope(h)) return;
    if (n.joystick) {
        joystick_ = n.joystick;
        // The joystick takes the whole gesture, so a view around it must not scroll as well.
        scroll_.reset();
        dragJoystick(n, p);
    } else if (n.button) {
        // A button that is not interactable still catches the press, so nothing beneath reacts.
        if (n.button->interactable) {
            pressed_ = n.button;
            n.button->setPressed(true);
        }
    }
}

void UiInput::pointerHeld(Vec2 p) {
    if (Joystick* j = joystick_.get()) {
        if (const UiLayout::Node* n = find(j)) dragJoystick(*n, p);
    }
    if (ScrollView* s = scroll_.get()) {
        if (const UiLayout::Node* n = find(s)) {
            if (!scrollDragging_) {
                // Pointer positions are screen pixels, so the threshold is scaled: at a scale of
                // 0.5 the 24 reference pixels become 12 on the screen.
                float threshold = kDragThreshold * n->toScreen.scaleX();
                if ((p - downAt_).length() > threshold) {
                    scrollDragging_ = true;
                    // Measured from the press, not from where the threshold was passed, so the
                    // first offset already holds the distance covered.
                    dragStartX_ = UiLayout::toLocal(*n, downAt_).x;
                    s->beginDrag();
                    if (Button* b = pressed_.get()) b->setPressed(false);
                    // Forgetting the button, not just releasing it, keeps the end of the drag from
                    // clicking it.
                    pressed_.reset();
                }
            }
            if (scrollDragging_) s->dragTo(UiLayout::toLocal(*n, p).x - dragStartX_);
        }
    }
    if (Button* b = pressed_.get()) {
        const UiLayout::Node* n = find(b);
        // The button stays captured while the pointer is outside, so sliding back in shows it
        // pressed again.
        b->setPressed(n && layout_.contains(*n, p));
    }
}

void UiInput::pointerUp(Vec2 p) {
    if (Joystick* j = joystick_.get()) j->setDrag(false, {});
    joystick_.reset();
    if (ScrollView* s = scroll_.get(); s && scrollDragging_) s->endDrag();
    scroll_.reset();
    scrollDragging_ = false;
    Button* b = pressed_.get();
    // Dropped before Click, so the capture is already over when the button's handler runs.
    pressed_.reset();
    if (!b) return;
    b->setPressed(false);
    // A fresh hit test, as the button's rectangle alone would not show that something else now
    // lies on top.
    int h = layout_.handlerOf(layout_.hitTest(p));
    if (h >= 0 && layout_.nodes()[static_cast<std::size_t>(h)].button == b) b->Click();
}

} // namespace engine
