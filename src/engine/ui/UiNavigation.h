#pragma once

#include "engine/core/Ref.h"
#include "engine/core/Vec2.h"

#include <utility>
#include <vector>

namespace engine {

class Engine;
class FocusScope;
class GameObject;
class UiLayout;

/// The keyboard, gamepad and mouse-wheel side of the user interface: moves and presses the focus of the
/// topmost FocusScope, and steps the scroll view under the pointer by the wheel. The focus shows from
/// the first key press on and hides at the next press of the pointer, so a player who taps never sees
/// it. Each scope keeps its own focus: closing a panel gives the focus back to where it was beneath.
class UiNavigation {
public:
    /// Handles this frame's keys and wheel on `layout` (already laid out and routed for the pointer).
    void update(Engine& engine, UiLayout& layout);
    /// Forgets everything (a scene load).
    void reset();

    /// The focused object (a button, or a scroll-view panel that has none), shown or not; null when no
    /// scope shows.
    GameObject* focused() const { return focus_.get(); }
    /// Whether the focus is drawn.
    bool shown() const { return shown_; }

private:
    struct Place {
        /// The nearest scroll view node above, the panel node beneath it on the way, and its index.
        int view = -1;
        int panelNode = -1;
        int panel = -1;
    };

    int indexOf(const GameObject* object) const;
    bool inScope(int node) const;
    Place placeOf(int node) const;
    bool focusable(int node) const;
    /// A scroll-view panel on show that holds nothing to press, which takes the focus itself.
    bool restingPanel(int node) const;
    int defaultFocus() const;
    int nearestTo(Vec2 point) const;
    void move(Vec2 direction);
    void stepView(const Place& from, int step, int focusNode);
    void remember();

    UiLayout* layout_ = nullptr;
    int scopeNode_ = -1;
    Ref<FocusScope> scope_;
    Ref<GameObject> focus_;
    bool shown_ = false;
    /// Where the focus was last seen (screen pixels), to find the nearest button when it goes.
    Vec2 lastCentre_;
    bool hadFocus_ = false;
    /// The last focus of each scope that is still open beneath the top one.
    std::vector<std::pair<Ref<FocusScope>, Ref<GameObject>>> remembered_;
};

} // namespace engine
