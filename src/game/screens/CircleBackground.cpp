/*
 * Reads the stored theme once at start and applies that one choice in two places, the sprite
 * renderer beside this component and the camera found by its tag, so a theme changed later shows
 * only when a level starts again.
 */
#include "game/screens/CircleBackground.h"

#include "engine/prefs/Prefs.h"
#include "engine/render/Camera.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "game/state/Settings.h"

namespace game {

ENGINE_REGISTER_COMPONENT(CircleBackground)

void CircleBackground::describe(engine::TypeBuilder<CircleBackground>& t) {
    t.field<&CircleBackground::circleBackgroundLight>("circleBackgroundLight")
        .field<&CircleBackground::circleBackgroundDark>("circleBackgroundDark")
        .field<&CircleBackground::lightColor>("lightColor")
        .runtime()
        .field<&CircleBackground::darkColor>("darkColor")
        .runtime();
}

void CircleBackground::OnStart() {
    // Tested for "Light", where the covers test for "Dark": an unknown value gets the dark backdrop.
    bool light = Settings::lightTheme(engine().prefs());
    // The sprite and the camera colour are set independently: if either component is missing, that
    // half is skipped and the other still follows the theme.
    if (auto* sprite = gameObject().getComponent<engine::SpriteRenderer>())
        sprite->sprite = light ? circleBackgroundLight : circleBackgroundDark;
    if (engine::GameObject* cameraObject = engine().findWithTag("MainCamera"))
        if (auto* camera = cameraObject->getComponent<engine::Camera>())
            camera->backgroundColor = light ? lightColor : darkColor;
}

} // namespace game
