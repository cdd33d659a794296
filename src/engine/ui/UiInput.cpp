/*
 * Routes each frame's pointer state to the interface. A press captures a button, a joystick or a
 * scroll view in a Ref, later frames feed that capture, and the release ends it. The captures
 * outlast the layout's nodes, which are rebuilt every frame, so find looks the node up again each
 * time.
 */
#include "engine/ui/UiInput.h"

#include "engine/scene/Engine.h"
#include "engine/ui/Button.h"
#include "engine/ui/Joystick.h"
#include "engine/ui/ScrollView.h"

namespace engine {

void UiInput::afterInput(Engine& engine) {
    Input& in = engine.input();
    // Comes first, as the stick loop, the capture checks and the hit tests below all read this
    // frame's nodes.
    layout_.build(engine, in.screenWidth(), in.screenHeight());
    Vec2 stick = in.keyboardStick();
    for (const auto& n : layout_.nodes())
        if (n.joystick) n.joystick->setStick(stick);

    // Whatever was captured may have gone inactive or been switched off since the last frame.
    if (Joystick* j = joystick_.get(); j && (!j->enabled() || !find(j))) {
        // find returns null once the object is no longer laid out, for example when a parent went
        // inactive.
        j->setDrag(false, {});
        joystick_.reset();
    }
    if (ScrollView* s = scroll_.get(); s && (!s->enabled() || !find(s))) {
        if (scrollDragging_) s->endDrag();
        scroll_.reset();
        scrollDragging_ = false;
    }

    Vec2 p = in.pointerPosition();
    // Press, hold and release run in this order, so a tap that starts and ends within one frame
    // still clicks.
    if (in.pointerDown()) pointerDown(p);
    if (in.pointerHeld()) pointerHeld(p);
    if (in.pointerUp()) pointerUp(p);

    navigation_.update(engine, layout_);
    layout_.focus = navigation_.shown() ? navigation_.focused() : nullptr;
}

void UiInput::afterFrame(Engine& engine) {
    // Lays out what the frame changed, so positions read after the frame (dumps, tests) are current.
    layout_.build(engine, engine.input().screenWidth(), engine.input().screenHeight());
}

void UiInput::sceneLoaded(Engine&) {
    reset();
    // The nodes hold raw pointers to objects and components, so none may be kept across a scene
    // change.
    layout_.clear();
    navigation_.reset();
}

void UiInput::reset() {
    if (Button* b = pressed_.get()) b->setPressed(false);
    if (Joystick* j = joystick_.get()) j->setDrag(false, {});
    if (ScrollView* s = scroll_.get(); s && scrollDragging_) s->endDrag();
    pressed_.reset();
    joystick_.reset();
    scroll_.reset();
    scrollDragging_ = false;
}

const UiLayout::Node* UiInput::find(const Component* c) const {
    // Matches on the object, so any component of it leads to the same node.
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
    // For a 300 x 200 base and a travel of 0.53 the radius is 0.5 * 200 * 0.53 = 53, so a finger
    // 53 from the centre gives length 1. The lower bound avoids dividing by zero on an empty
    // rectangle.
    Vec2 v = (local - centre) / (radius > 1e-3f ? radius : 1e-3f);
    if (v.length() > 1.0f) v = v.normalized();
    j.setDrag(true, v);
}

void UiInput::pointerDown(Vec2 p) {
    // Drops any capture still left from an earlier press, without a click.
    reset();
    downAt_ = p;
    int hit = layout_.hitTest(p);
    int h = layout_.handlerOf(hit);
    int sv = layout_.scrollAbove(hit);
    // Remembered even when a button takes the press, so that the press can still turn into a drag.
    if (sv >= 0) scroll_ = layout_.nodes()[static_cast<std::size_t>(sv)].scroll;
    if (h < 0) return;
    const UiLayout::Node& n = layout_.nodes()[static_cast<std::size_t>(h)];
    if (n.joystick) {
        joystick_ = n.joystick;
        // A joystick inside a scroll view keeps the drag to itself.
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
                // The distance is measured in screen pixels, so the limit is scaled too: at a
                // scale of 0.5 it is 12 pixels.
                float threshold = kDragThreshold * n->toScreen.scaleX();
                if ((p - downAt_).length() > threshold) {
                    scrollDragging_ = true;
                    // Measured from the press point, so the first offset includes the distance
                    // already covered.
                    dragStartX_ = UiLayout::toLocal(*n, downAt_).x;
                    s->beginDrag();
                    if (Button* b = pressed_.get()) b->setPressed(false);
                    pressed_.reset();
                }
            }
            if (scrollDragging_) s->dragTo(UiLayout::toLocal(*n, p).x - dragStartX_);
        }
    }
    if (Button* b = pressed_.get()) {
        const UiLayout::Node* n = find(b);
        // Sliding off only lifts the button; it stays captured, so sliding back presses it again.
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
    pressed_.reset();
    if (!b) return;
    b->setPressed(false);
    // The release must reach the same button through a fresh hit test, so something drawn over it
    // prevents the click. Click comes last, when the capture is already cleared.
    int h = layout_.handlerOf(layout_.hitTest(p));
    if (h >= 0 && layout_.nodes()[static_cast<std::size_t>(h)].button == b) b->Click();
}

} // namespace engine
