/*
 * Looks up the theme through the cover's own engine and keeps no state, so each call follows the
 * current setting; without an image nothing changes.
 */
#include "game/screens/CoverColour.h"

#include "engine/prefs/Prefs.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Image.h"
#include "game/state/Settings.h"

namespace game {

void CoverColour::paint(engine::Component& cover, engine::Color light, engine::Color dark) {
    bool isDark = Settings::darkTheme(cover.engine().prefs());
    if (auto* image = cover.gameObject().getComponent<engine::Image>()) image->color = isDark ? dark : light;
}

} // namespace game
