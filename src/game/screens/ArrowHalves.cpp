/*
 * At start this code decides once whether the hint applies, and if so pairs each image and text
 * beneath with its colour at that moment. Every frame then turns elapsed game time into a strength
 * that scales those stored alphas. OnStart has to come first, as only it fills the two lists.
 */
#include "game/screens/ArrowHalves.h"

#include "engine/prefs/Prefs.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "game/gameplay/Player.h"
#include "game/state/Settings.h"

#include <algorithm>

namespace game {

ENGINE_REGISTER_COMPONENT(ArrowHalves)

void ArrowHalves::describe(engine::TypeBuilder<ArrowHalves>& t) {
    t.field<&ArrowHalves::fadeIn>("fadeIn").field<&ArrowHalves::hold>("hold").field<&ArrowHalves::fadeOut>(
        "fadeOut");
}

void ArrowHalves::OnStart() {
    bool arrows = Settings::arrowsChosen(engine().prefs());
    // A vehicle that swings round a held spot is steered by that wherever the finger lands.
    const engine::GameObject* vehicle = engine().findWithTag("Player");
    const Player* swing = vehicle ? vehicle->getComponent<Player>() : nullptr;
    if (!arrows || (swing && swing->enabled())) {
        gameObject().setActive(false);
        return;
    }
    std::vector<engine::Image*> images;
    gameObject().getComponentsInChildren<engine::Image>(images, true);
    for (engine::Image* image : images) {
        image->raycastTarget = false;
        images_.emplace_back(image, image->color);
    }
    std::vector<engine::Text*> texts;
    gameObject().getComponentsInChildren<engine::Text>(texts, true);
    for (engine::Text* text : texts)
        texts_.emplace_back(text, text->color);
    // Hidden from the outset, so nothing stands at full opacity before the first frame's fade.
    Show(0.0f);
}

void ArrowHalves::OnFrame() {
    // Game time: held while the game is paused, so a player who pauses at once still sees them.
    shownFor_ += engine().time().deltaTime();
    // With the default 0.5, 3 and 1 seconds, t = 0.25 gives 0.5, t = 4 gives 1 - 0.5 / 1 = 0.5,
    // and from 4.5 on the object goes inactive.
    const float t = shownFor_;
    float strength = 1.0f;
    if (t < fadeIn)
        strength = fadeIn > 0.0f ? t / fadeIn : 1.0f;
    else if (t > fadeIn + hold)
        strength = fadeOut > 0.0f ? 1.0f - (t - fadeIn - hold) / fadeOut : 0.0f;
    if (strength <= 0.0f) {
        gameObject().setActive(false);
        return;
    }
    Show(std::clamp(strength, 0.0f, 1.0f));
}

void ArrowHalves::Show(float strength) {
    // Scales the stored alpha, not the current one, so repeated calls do not compound: 0.4 at
    // strength 0.5 is 0.2 each time.
    for (auto& [image, authored] : images_)
        if (image) image->color.a = authored.a * strength;
    for (auto& [text, authored] : texts_)
        if (text) text->color.a = authored.a * strength;
}

} // namespace game
