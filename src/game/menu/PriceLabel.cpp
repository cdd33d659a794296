/*
 * Fills a price label at creation by walking from its own object up through the parents to the
 * first button, then copying the integer argument of that button's GetPrice click action.
 */
#include "game/menu/PriceLabel.h"

#include "engine/core/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

#include <string>

namespace game {

ENGINE_REGISTER_COMPONENT(PriceLabel)

void PriceLabel::describe(engine::TypeBuilder<PriceLabel>&) {}

void PriceLabel::OnCreate() {
    auto* label = gameObject().getComponent<engine::Text>();
    // Without a Text the walk is skipped, and the warning below names that cause instead.
    for (engine::GameObject* o = &gameObject(); o && label; o = o->parent())
        if (auto* button = o->getComponent<engine::Button>()) {
            for (const engine::ButtonAction& a : button->onClick)
                if (a.operation == "GetPrice") {
                    label->text = std::to_string(a.intArg);
                    return;
                }
            // The nearest button ends the search even without a GetPrice action, so a price from
            // one further up is not picked up.
            break;
        }
    engine::logWarning("PriceLabel on " + gameObject().path() +
                       (label ? ": no button above it hands a price to GetPrice" : ": no Text to write into"));
}

} // namespace game
