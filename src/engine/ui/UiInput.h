#pragma once

#include "engine/core/Ref.h"
#include "engine/core/Vec2.h"
#include "engine/scene/EngineSystem.h"
#include "engine/ui/UiLayout.h"
#include "engine/ui/UiNavigation.h"

#include <utility>
#include <vector>

namespace engine {

class Button;
class Input;
class Component;
class Joystick;
class ScrollView;

/// Routes the primary pointer to the user interface at the start of every frame: buttons (pressed
/// while held, clicked on a release inside the same button), on-screen joysticks (dragged) and scroll
/// views (dragged once the pointer has moved a little, which cancels a button press beneath). Further
/// fingers on the glass press and click buttons too (a second thumb on the pause button while the
/// first steers). A finger or press that lands on a control is claimed for it (Input::claimFinger), so
/// it steers nothing. Hit tests run from the topmost drawn object down; inactive objects are not hit.
/// Every joystick also gets the keyboard, gamepad or script stick. While a panel with a FocusScope
/// shows, a joystick outside it neither moves nor reports a value. Keys, gamepad buttons and the wheel
/// then go to the navigation (UiNavigation). The display owns one; a test may plug in its own.
class UiInput : public EngineSystem {
public:
    void afterInput(Engine& engine) override;
    void afterFrame(Engine& engine) override;
    void sceneLoaded(Engine& engine) override;

    /// The layout of the last routing (the display draws from it too).
    UiLayout& layout() { return layout_; }

    /// Reference pixels the pointer must travel before a press becomes a scroll-view drag.
    static constexpr float kDragThreshold = 24.0f;

private:
    void pointerDown(Input& in, Vec2 p);
    void pointerHeld(Vec2 p);
    void pointerUp(Vec2 p);
    /// The fingers other than the primary pointer's: presses and clicks of buttons.
    void otherFingers(Input& in);
    /// The topmost FocusScope's node in the layout, or -1.
    int topScope() const;
    /// Whether `node` lies outside the topmost shown scope (always false while none shows).
    bool beneathScope(int node) const;
    void reset();
    const UiLayout::Node* find(const Component* c) const;
    void dragJoystick(const UiLayout::Node& node, Vec2 p);

    UiLayout layout_;
    UiNavigation navigation_;
    Ref<Button> pressed_;
    Ref<Joystick> joystick_;
    Ref<ScrollView> scroll_;
    /// The buttons that fingers other than the primary pointer's hold down.
    std::vector<std::pair<long, Ref<Button>>> fingerPresses_;
    int topScope_ = -1;
    bool scrollDragging_ = false;
    Vec2 downAt_;
    float dragStartX_ = 0.0f;
};

} // namespace engine
