#pragma once

#include "engine/core/Ref.h"
#include "engine/scene/Component.h"

namespace engine {

class GameObject;

/// A horizontal scroll view that snaps to whole panels. The panels are the children of `content`, laid
/// side by side `panelSpacing` apart; a drag by finger or mouse moves them, and on release the view eases
/// to the nearest panel, or on to the next one in the direction of a flick. The mouse wheel over the
/// view and the arrow keys (through the focus, see FocusScope) step it a panel at a time. The motion
/// runs on real time, so it works while the game is paused.
class ScrollView final : public Component {
    ENGINE_COMPONENT(ScrollView)
public:
    /// The object whose children are the panels (usually a child of the view).
    Ref<GameObject> content;
    /// Reference pixels between panel centres; 0 uses the view's own width.
    float panelSpacing = 0.0f;
    /// Seconds the eased snap takes.
    float snapDuration = 0.3f;
    /// Whether what lies outside the view's rectangle is hidden.
    bool clip = true;
    /// Reference pixels per second a drag must still move at when released to count as a flick, which
    /// carries the view on to the next panel however little it was dragged.
    float flickSpeed = 1200.0f;

    /// The number of panels (children of `content`, active or not).
    int panelCount() const;
    /// The panel at `index` (0-based, in hierarchy order), or null.
    GameObject* panel(int index) const;
    /// Eases to the panel at `index` (clamped to the panels there are).
    void GoToPanel(int index);
    /// Eases `panels` on from the panel it rests on or is easing to (negative: back).
    void Step(int panels);
    /// The panel the view rests on or is easing to.
    int currentPanel() const { return current_; }
    /// Where the view is, in panels (0 = the first panel centred; fractions between panels).
    float scrollPosition() const { return position_; }
    /// Whether a finger or the mouse is dragging the panels.
    bool dragging() const { return dragging_; }
    /// Whether the eased snap is under way.
    bool moving() const { return moving_; }

    void OnFrame() override;
    void OnDeactivate() override;

    // Fed by the user-interface routing; `offset` is how far the pointer moved since the drag began, in
    // the view's reference pixels.
    void beginDrag();
    void dragTo(float offset);
    void endDrag();
    /// Places the content and the panels for a view `width` reference pixels wide whose centre lies at
    /// `centreX` in the view's own frame.
    void layoutContent(float width, float centreX);

private:
    float spacing() const { return panelSpacing > 0.0f ? panelSpacing : viewWidth_; }
    int current_ = 0;
    float position_ = 0.0f;
    bool dragging_ = false;
    float dragStart_ = 0.0f;
    /// The drag's last offset, when it was given (real seconds), and how fast it moved then (reference
    /// pixels per second, smoothed).
    float lastOffset_ = 0.0f;
    double lastDragTime_ = 0.0;
    float velocity_ = 0.0f;
    bool moving_ = false;
    float from_ = 0.0f;
    float elapsed_ = 0.0f;
    float viewWidth_ = 1080.0f;
};

} // namespace engine
