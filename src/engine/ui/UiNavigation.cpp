/*
 * Turns key presses and wheel steps into a focus that moves between buttons, working on the node
 * list UiLayout has built. After the wheel, update picks the last enabled FocusScope in that list,
 * makes sure the focus still sits on something usable, applies the direction, confirm and back
 * keys, and last notes where the focus is on the screen. The helpers read layout_ and scopeNode_,
 * so update has to set both before they run. Node indexes hold for one layout only, which is why
 * the focus and the scope are kept as object references between frames.
 */
#include "engine/ui/UiNavigation.h"

#include "engine/scene/Engine.h"
#include "engine/ui/Button.h"
#include "engine/ui/FocusScope.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/UiLayout.h"

#include <cmath>
#include <initializer_list>
#include <limits>

namespace engine {

namespace {

using Keys = std::initializer_list<const char*>;
const Keys kUp{"Up", "Gamepad Up"};
const Keys kDown{"Down", "Gamepad Down"};
const Keys kLeft{"Left", "Gamepad Left"};
const Keys kRight{"Right", "Gamepad Right"};
const Keys kConfirm{"Return", "Keypad Enter", "Space", "Gamepad A"};
/// "AC Back" is the back key of a phone.
const Keys kBack{"Escape", "Gamepad B", "AC Back"};

bool anyDown(const Input& in, const Keys& keys) {
    for (const char* k : keys)
        if (in.keyDown(k)) return true;
    return false;
}

// Takes the press from every key of the action, so two of them pressed in one frame leave nothing
// behind.
void consume(Input& in, const Keys& keys) {
    for (const char* k : keys)
        in.consumeKeyDown(k);
}

// The rectangle's origin is the pivot, so the middle is worked out first: (0, 0) to (200, 80)
// gives (100, 40), which is then carried to the screen.
Vec2 centreOf(const UiLayout::Node& n) {
    return n.toScreen.apply((n.rectMin + n.rectMax) * 0.5f);
}

} // namespace

// Leaves shown_ as it is. layout_ stays null until the next update, and the helpers below read
// through it, so none of them may run in between.
void UiNavigation::reset() {
    layout_ = nullptr;
    scopeNode_ = -1;
    scope_.reset();
    focus_.reset();
    hadFocus_ = false;
    remembered_.clear();
}

int UiNavigation::indexOf(const GameObject* object) const {
    if (!object) return -1;
    const auto& nodes = layout_->nodes();
    for (std::size_t i = 0; i < nodes.size(); ++i)
        if (nodes[i].object == object) return static_cast<int>(i);
    return -1;
}

// The scope's own node counts as inside. With no scope (-1) the walk ends without a match.
bool UiNavigation::inScope(int node) const {
    const auto& nodes = layout_->nodes();
    for (int i = node; i >= 0; i = nodes[static_cast<std::size_t>(i)].parent)
        if (i == scopeNode_) return true;
    return false;
}

UiNavigation::Place UiNavigation::placeOf(int node) const {
    const auto& nodes = layout_->nodes();
    Place p;
    for (int i = node; i >= 0; i = nodes[static_cast<std::size_t>(i)].parent) {
        const UiLayout::Node& n = nodes[static_cast<std::size_t>(i)];
        // A disabled view is passed over and the walk goes on outward, so its buttons count as if
        // it were not there.
        if (!n.scroll || !n.scroll->enabled()) continue;
        p.view = i;
        // The panel is the node on the way up whose object is a child of the view's content.
        GameObject* content = n.scroll->content.get();
        // Starts at the node itself, so a panel is its own panelNode. The view's own node, or one
        // beneath it that is under no child of the content, leaves panelNode at -1.
        for (int j = node; j >= 0 && j != i; j = nodes[static_cast<std::size_t>(j)].parent)
            if (nodes[static_cast<std::size_t>(j)].object->parent() == content) {
                p.panelNode = j;
                for (int k = 0; k < n.scroll->panelCount(); ++k)
                    if (n.scroll->panel(k) == nodes[static_cast<std::size_t>(j)].object) p.panel = k;
            }
        break;
    }
    return p;
}

bool UiNavigation::focusable(int node) const {
    const UiLayout::Node& n = layout_->nodes()[static_cast<std::size_t>(node)];
    if (!n.button || !n.button->enabled() || !n.button->interactable || !inScope(node)) return false;
    // Inside a scroll view only the panel on show counts; the others are reached by stepping the view.
    Place p = placeOf(node);
    // With no enabled view above, or no panel around it, the button can be reached whichever panel
    // shows.
    if (p.view < 0 || p.panelNode < 0) return true;
    return p.panel == layout_->nodes()[static_cast<std::size_t>(p.view)].scroll->currentPanel();
}

bool UiNavigation::restingPanel(int node) const {
    if (!inScope(node)) return false;
    Place p = placeOf(node);
    // panelNode is set only together with view, so once this test holds the view index is valid.
    return p.panelNode == node &&
           p.panel == layout_->nodes()[static_cast<std::size_t>(p.view)].scroll->currentPanel();
}

int UiNavigation::defaultFocus() const {
    FocusScope* scope = scope_.get();
    if (scope && scope->firstSelected) {
        int first = indexOf(&scope->firstSelected->gameObject());
        if (first >= 0 && focusable(first)) return first;
    }
    const auto& nodes = layout_->nodes();
    // A child is listed after its parent, so the search can start at the scope's own node.
    for (std::size_t i = static_cast<std::size_t>(scopeNode_); i < nodes.size(); ++i)
        if (focusable(static_cast<int>(i))) return static_cast<int>(i);
    return -1;
}

int UiNavigation::nearestTo(Vec2 point) const {
    const auto& nodes = layout_->nodes();
    int best = -1;
    float bestDistance = std::numeric_limits<float>::infinity();
    for (std::size_t i = static_cast<std::size_t>(scopeNode_); i < nodes.size(); ++i) {
        if (!focusable(static_cast<int>(i))) continue;
        // A later button must be more than half a pixel nearer to win: after 100, 99.7 is refused
        // and 99.4 is taken.
        float d = (centreOf(nodes[i]) - point).length();
        // Ties go to the first in drawing order: the earlier of two buttons side by side.
        if (d < bestDistance - 0.5f) {
            bestDistance = d;
            best = static_cast<int>(i);
        }
    }
    return best;
}

void UiNavigation::stepView(const Place& from, int step, int focusNode) {
    const auto& nodes = layout_->nodes();
    ScrollView* view = nodes[static_cast<std::size_t>(from.view)].scroll;
    int next = view->currentPanel() + step;
    // At either end nothing happens: the view does not wrap round and the focus stays.
    if (next < 0 || next >= view->panelCount()) return;
    // The same place on the next panel: its buttons sit where this one's do, a panel further on.
    Vec2 offset = centreOf(nodes[static_cast<std::size_t>(focusNode)]) -
                  centreOf(nodes[static_cast<std::size_t>(from.panelNode)]);
    // Comes before the search because focusable compares each panel with the view's current one.
    view->GoToPanel(next);
    int best = -1, panelNode = -1;
    float bestDistance = std::numeric_limits<float>::infinity();
    for (std::size_t i = static_cast<std::size_t>(from.view); i < nodes.size(); ++i) {
        Place p = placeOf(static_cast<int>(i));
        // next is 0 or more here and panel is set only along with panelNode, so past this line
        // panelNode can be used as an index.
        if (p.view != from.view || p.panel != next) continue;
        if (p.panelNode == static_cast<int>(i)) panelNode = p.panelNode;
        if (!focusable(static_cast<int>(i))) continue;
        // Measured from each panel's own centre: for a button 40 pixels right of it, candidates at
        // 45 and -10 miss by 5 and 50, so the first takes the focus.
        float d =
            (centreOf(nodes[i]) - centreOf(nodes[static_cast<std::size_t>(p.panelNode)]) - offset).length();
        if (d < bestDistance) {
            bestDistance = d;
            best = static_cast<int>(i);
        }
    }
    // A panel with nothing to press takes the focus itself, so the keys can step on from it.
    if (best < 0) best = panelNode;
    if (best >= 0) focus_ = nodes[static_cast<std::size_t>(best)].object;
}

void UiNavigation::move(Vec2 direction) {
    const auto& nodes = layout_->nodes();
    int f = indexOf(focus_.get());
    if (f < 0) return;
    Place place = placeOf(f);
    // Inside a panel, left and right belong to the view: they turn to the neighbouring panel even
    // when another button on this one lies that way.
    if (place.panelNode >= 0 && direction.y == 0.0f) {
        stepView(place, direction.x > 0.0f ? 1 : -1, f);
        return;
    }
    Vec2 from = centreOf(nodes[static_cast<std::size_t>(f)]);
    int best = -1;
    float bestScore = std::numeric_limits<float>::infinity();
    for (std::size_t i = static_cast<std::size_t>(scopeNode_); i < nodes.size(); ++i) {
        if (static_cast<int>(i) == f || !focusable(static_cast<int>(i))) continue;
        Vec2 v = centreOf(nodes[i]) - from;
        float along = v.dot(direction);
        float across = std::fabs(v.x * direction.y - v.y * direction.x);
        // Only what lies that way, within a wide cone; straight ahead counts for more than off to a side.
        if (along <= 1.0f || across > 2.0f * along) continue;
        // Going down, a button at (30, 100) from here scores 100 + 60 = 160 and loses to one
        // straight below at 150. One at (100, 40) never gets this far, since 100 is more than 80.
        float score = along + 2.0f * across;
        if (score < bestScore) {
            bestScore = score;
            best = static_cast<int>(i);
        }
    }
    if (best >= 0) focus_ = nodes[static_cast<std::size_t>(best)].object;
}

void UiNavigation::remember() {
    // Scopes that no longer exist go first, so the list does not keep growing.
    std::erase_if(remembered_, [](const auto& r) { return !r.first; });
    for (auto& r : remembered_)
        if (r.first == scope_) {
            r.second = focus_;
            return;
        }
    if (scope_) remembered_.emplace_back(scope_, focus_);
}

void UiNavigation::update(Engine& engine, UiLayout& layout) {
    layout_ = &layout;
    Input& in = engine.input();
    const auto& nodes = layout.nodes();

    // The wheel steps the scroll view under the pointer, unless something above it catches the pointer.
    if (Vec2 w = in.wheel(); w.x != 0.0f || w.y != 0.0f) {
        int view = layout.scrollAbove(layout.hitTest(in.pointerPosition()));
        // A wheel y of 1 gives a step of -1. Movement under half a step rounds to 0 and is
        // dropped, not carried over to the next frame.
        long steps = std::lround(w.x - w.y);
        if (view >= 0 && steps != 0)
            nodes[static_cast<std::size_t>(view)].scroll->Step(static_cast<int>(steps));
    }

    // The topmost scope is the last in drawing order.
    int top = -1;
    FocusScope* scope = nullptr;
    for (std::size_t i = 0; i < nodes.size(); ++i)
        if (auto* s = nodes[i].object->getComponent<FocusScope>(); s && s->enabled()) {
            top = static_cast<int>(i);
            scope = s;
        }
    scopeNode_ = top;
    // Returning here leaves the confirm and back keys unconsumed.
    if (!scope) {
        scope_.reset();
        focus_.reset();
        hadFocus_ = false;
        return;
    }
    if (scope_.get() != scope) {
        // Must run before scope_ changes, since it files the present focus under the old scope.
        // Clearing hadFocus_ below keeps the old scope's position from choosing a button in the
        // new one.
        remember();
        scope_ = scope;
        focus_.reset();
        hadFocus_ = false;
        for (const auto& r : remembered_)
            if (r.first == scope_) focus_ = r.second;
    }
    if (in.pointerDown()) shown_ = false;

    int f = indexOf(focus_.get());
    // A focus restored from remembered_ passes through this check too, so one that has since gone
    // is replaced.
    if (f < 0 || !(focusable(f) || restingPanel(f))) {
        // The focus went (pressed away, hidden, scrolled off): the nearest button to where it was.
        int next = hadFocus_ ? nearestTo(lastCentre_) : -1;
        if (next < 0) next = defaultFocus();
        focus_ = next >= 0 ? nodes[static_cast<std::size_t>(next)].object : nullptr;
    }

    Vec2 direction;
    // Screen y grows downward, so up is -1. Later tests override earlier ones: Up and Right
    // together give Right, so a move is never diagonal.
    if (anyDown(in, kUp)) direction = {0.0f, -1.0f};
    if (anyDown(in, kDown)) direction = {0.0f, 1.0f};
    if (anyDown(in, kLeft)) direction = {-1.0f, 0.0f};
    if (anyDown(in, kRight)) direction = {1.0f, 0.0f};
    if (direction.x != 0.0f || direction.y != 0.0f) {
        // The first key press only shows where the focus is.
        if (shown_) move(direction);
        shown_ = true;
    }
    // Unlike a direction key, the first confirm press acts at once as well as showing the focus. A
    // focused object without a Button takes the key and does nothing.
    if (anyDown(in, kConfirm)) {
        consume(in, kConfirm);
        shown_ = true;
        if (GameObject* go = focus_.get())
            if (auto* button = go->getComponent<Button>()) button->Click();
    }
    if (anyDown(in, kBack)) {
        // The key is consumed even when the scope names no cancel button.
        consume(in, kBack);
        if (Button* cancel = scope->cancelButton.get()) cancel->Click();
    }

    // Taken after the keys have acted, so a focus that goes before the next frame is replaced from
    // its newest place.
    if (int now = indexOf(focus_.get()); now >= 0) {
        lastCentre_ = centreOf(nodes[static_cast<std::size_t>(now)]);
        hadFocus_ = true;
    }
}

} // namespace engine
