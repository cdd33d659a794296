/*
 * Tints the image on its own object with one of two colours, chosen by the stored theme.
 */
#include "game/menu/ThemeTint.h"

#include "engine/prefs/Prefs.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Image.h"
#include "game/state/Settings.h"

namespace game {

ENGINE_REGISTER_COMPONENT(ThemeTint)

void ThemeTint::describe(engine::TypeBuilder<ThemeTint>& t) {
    t.field<&ThemeTint::light>("light").field<&ThemeTint::dark>("dark");
}

// Applies the colour at start, so the image does not wait for its first OnFrame to match the
// theme.
void ThemeTint::OnStart() {
    OnFrame();
}

void ThemeTint::OnFrame() {
    auto* image = gameObject().getComponent<engine::Image>();
    if (!image) return;
    image->color = Settings::darkTheme(engine().prefs()) ? dark : light;
}

} // namespace game
