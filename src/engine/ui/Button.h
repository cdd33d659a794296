#pragma once

#include "engine/core/Color.h"
#include "engine/core/Ref.h"
#include "engine/scene/Component.h"

#include <functional>
#include <string>
#include <vector>

namespace engine {

class GameObject;

/// One entry of a button's click list: an operation bound by name on a component of an object.
struct ButtonAction {
    static constexpr const char* recordName = "ButtonAction";
    Ref<GameObject> target;
    /// The component type on `target` that has the operation.
    std::string component;
    std::string operation;
    /// "none", "int" or "text": which argument is passed.
    std::string argument = "none";
    int intArg = 0;
    std::string textArg;

    template <class B> static void describe(B& t) {
        t.template field<&ButtonAction::target>("target")
            .template field<&ButtonAction::component>("component")
            .template field<&ButtonAction::operation>("operation")
            .template field<&ButtonAction::argument>("argument")
            .template field<&ButtonAction::intArg>("intArg")
            .template field<&ButtonAction::textArg>("textArg");
    }
};

/// A user-interface button: released inside it, it runs its click list in order. A button that is
/// not interactable looks dimmed and ignores the pointer.
class Button final : public Component {
    ENGINE_COMPONENT(Button)
public:
    bool interactable = true;
    std::vector<ButtonAction> onClick;
    /// Multiplies the image's colour while pressed / while not interactable.
    Color pressedTint{0.8f, 0.8f, 0.8f, 1.0f};
    Color disabledTint{0.6f, 0.6f, 0.6f, 0.5f};

    /// Runs the click list (and the handlers added in code), as a release inside the button does: a
    /// button that is not interactable, disabled or inactive does nothing, and nor does one that has
    /// clicked already in this frame (a release of the pointer and a press of Enter on the focus in one
    /// frame are one press of the player's, and must not buy a thing twice).
    void Click();
    /// Adds a handler in code (components that bind themselves to their button).
    void addListener(std::function<void()> handler) { listeners_.push_back(std::move(handler)); }
    bool pressed() const { return pressed_; }
    void setPressed(bool p) { pressed_ = p; }

    void OnDeactivate() override { pressed_ = false; }

private:
    std::vector<std::function<void()>> listeners_;
    bool pressed_ = false;
    /// The engine frame of the last click (0 before the first frame), or -1.
    long clickedInFrame_ = -1;
};

} // namespace engine
