#include "game/menu/VehicleStats.h"

#include "engine/core/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Text.h"
#include "game/gameplay/Player.h"
#include "game/gameplay/PlayerMovement.h"

#include <cmath>
#include <cstdio>

namespace game {

ENGINE_REGISTER_COMPONENT(VehicleStats)

void VehicleStats::describe(engine::TypeBuilder<VehicleStats>& t) {
    t.field<&VehicleStats::vehicle>("vehicle");
}

namespace {
/// A number as a player reads it: whole numbers without a point, else one decimal.
std::string plain(float v) {
    char buf[32];
    if (std::fabs(v - std::round(v)) < 0.05f)
        std::snprintf(buf, sizeof buf, "%.0f", static_cast<double>(v));
    else
        std::snprintf(buf, sizeof buf, "%.1f", static_cast<double>(v));
    return buf;
}
} // namespace

std::string VehicleStats::describeDriving(float speed, float rotationSpeed) {
    return "Speed " + plain(speed) + "  \u00b7  Turning " + plain(rotationSpeed) + "\u00b0/s";
}

void VehicleStats::OnCreate() {
    auto* label = gameObject().getComponent<engine::Text>();
    const PlayerMovement* driving = vehicle ? vehicle->getComponent<PlayerMovement>() : nullptr;
    if (!label || !driving) {
        engine::logWarning(
            "VehicleStats on " + gameObject().path() + ": " +
            (!label ? std::string("no Text to write into") : "no vehicle template with PlayerMovement"));
        return;
    }
    // A vehicle that swings round a held finger has no turning rate of its own to show, and no stick:
    // what the finger does is the one thing a new player needs to read here.
    if (const auto* swing = vehicle->getComponent<Player>())
        label->text = "Speed " + plain(swing->speed) + "  \u00b7  Touch and hold\nto swing round that spot";
    else
        label->text = describeDriving(driving->speed, driving->rotationSpeed);
}

} // namespace game
