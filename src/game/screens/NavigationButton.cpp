/*
 * Routes clicks on the object's own button to the subclass's clicked.
 */
#include "game/screens/NavigationButton.h"

#include "engine/core/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"

namespace game {

void NavigationButton::OnStart() {
    auto* button = gameObject().getComponent<engine::Button>();
    if (!button) {
        engine::logWarning(type().name + " on " + gameObject().path() + " has no Button to listen to");
        return;
    }
    // Capturing a checked Ref instead of a bare pointer makes a click after the component is gone
    // do nothing.
    button->addListener([self = engine::Ref<NavigationButton>(this)] {
        if (self) self->clicked();
    });
}

} // namespace game
