/*
 * Runs a button's click: first the entries bound by name in data, then the handlers added in code.
 * Click() looks up each entry's target, component and operation afresh every time, so an entry
 * that can't be resolved costs a warning and the rest still run. Registration during static
 * initialisation lets the layout note each button on its node.
 */
#include "engine/ui/Button.h"

#include "engine/ui/UiLayout.h"

#include "engine/core/Log.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/JsonText.h"

namespace engine {

ENGINE_REGISTER_COMPONENT(Button)

void Button::describe(TypeBuilder<Button>& t) {
    t.field<&Button::interactable>("interactable")
        .field<&Button::onClick>("onClick")
        .field<&Button::pressedTint>("pressedTint")
        .field<&Button::disabledTint>("disabledTint")
        .field<&Button::pressed_>("pressed")
        .runtime()
        .op<&Button::Click>("Click");
}

void Button::Click() {
    if (!interactable || !enabled() || !gameObject().activeInHierarchy()) return;
    const long frame = engine().time().frameCount();
    if (frame == clickedInFrame_) return;
    // Set before any entry runs, so an entry that calls Click() on this same button returns at the
    // check above instead of recursing.
    clickedInFrame_ = frame;
    // Entries may change the list (or this button) while it runs; walk a copy.
    std::vector<ButtonAction> list = onClick;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const ButtonAction& a = list[i];
        auto where = [&] { return "button " + gameObject().path() + ", click entry " + std::to_string(i); };
        GameObject* target = a.target.get();
        if (!target) {
            logWarning(where() + ": no target object (it was never set or is gone)");
            continue;
        }
        Component* comp = nullptr;
        const Operation* op = nullptr;
        // The first component in order that has the operation wins. An empty component name lets
        // any type match.
        for (const auto& c : target->components()) {
            if (!a.component.empty() && c->type().name != a.component) continue;
            if (const Operation* o = c->type().findOperation(a.operation)) {
                comp = c.get();
                op = o;
                break;
            }
        }
        if (!op) {
            logWarning(where() + ": " + target->path() + " has no " +
                       (a.component.empty() ? std::string("component") : JsonText::cut(a.component)) +
                       " with an operation '" + JsonText::cut(a.operation) + "'");
            continue;
        }
        OpArg arg;
        if (a.argument == "int") {
            arg.kind = OpArg::Kind::Int;
            arg.i = a.intArg;
            // Both number fields are filled: an intArg of 3 gives i = 3 and f = 3.0.
            arg.f = static_cast<float>(a.intArg);
        } else if (a.argument == "text") {
            arg.kind = OpArg::Kind::Text;
            arg.text = a.textArg;
        }
        op->invoke(comp->type().self(comp), arg);
    }
    // Copied as well, since a handler may call addListener() and reallocate the vector during the
    // walk.
    auto handlers = listeners_;
    for (auto& h : handlers)
        h();
}

namespace {

[[maybe_unused]] const bool laidOut = UiLayout::addElement<Button>(
    {.note = [](UiLayout::Node& n, Component& c) { n.button = &static_cast<Button&>(c); }});

} // namespace

} // namespace engine
