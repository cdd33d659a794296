#include "game/screens/GameVariables.h"

#include "engine/prefs/Prefs.h"
#include "engine/render/Camera.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "game/modes/EnemyController.h"
#include "game/modes/EnemyWaveController.h"
#include "game/modes/MyTime.h"
#include "game/state/PrefKeys.h"
#include "game/state/Settings.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace game {

ENGINE_REGISTER_COMPONENT(GameVariables)

void GameVariables::describe(engine::TypeBuilder<GameVariables>& t) {
    t.field<&GameVariables::levelText>("levelText")
        .field<&GameVariables::coinText>("coinText")
        .field<&GameVariables::timeText>("timeText")
        .field<&GameVariables::scoreText>("scoreText")
        .field<&GameVariables::joystick>("joystick")
        .field<&GameVariables::lightGreyTextColor>("lightGreyTextColor")
        .runtime()
        .field<&GameVariables::darkGreyTextColor>("darkGreyTextColor")
        .runtime();
}

namespace {
/// Seconds to the nearest whole number, halves to the even neighbour, as a plain whole number.
std::string wholeSeconds(float seconds) {
    if (std::isinf(seconds)) return "Infinity";
    return std::to_string(static_cast<long long>(std::nearbyint(static_cast<double>(seconds))));
}
} // namespace

void GameVariables::OnStart() {
    engine::Prefs& prefs = engine().prefs();
    if (PrefKeys::isChallange.get(prefs) == 1) {
        // The level being played: the stored one is already the next after a won level is restarted.
        const auto* ladder = engine().findComponent<EnemyController>();
        int level = ladder && ladder->sceneLevel() > 0 ? ladder->sceneLevel() : PrefKeys::level.get(prefs);
        // Two digits for levels 1 to 9, so the label does not jump when level 10 is reached.
        if (levelText) levelText->text = (level > 9 ? "Level : " : "Level : 0") + std::to_string(level);
    } else if (scoreText) {
        // Assigned as a one-character string: GCC 12 at -O3 warns falsely (-Wrestrict) on "0".
        scoreText->text = std::string(1, '0');
    }

    if (engine::GameObject* stick = engine().findWithTag("Joystick")) {
        joystick = stick->getComponent<engine::RectLayout>();
        // "Left" is the only placement the settings ever store.
        (void)PrefKeys::selectedJoystick.get(prefs);
        if (joystick) {
            joystick->anchorMin = {0.0f, 0.0f};
            joystick->anchorMax = {0.0f, 0.0f};
            joystick->anchoredPosition = {0.0f, 0.0f};
        }
    }

    engine::Color color = Settings::darkTheme(prefs) ? lightGreyTextColor : darkGreyTextColor;
    auto paint = [&](const engine::Ref<engine::Text>& label) {
        if (label) label->color = color;
    };
    if (PrefKeys::isChallange.get(prefs) != 0) {
        paint(timeText);
        paint(coinText);
        paint(levelText);
    } else {
        paint(scoreText);
        paint(coinText);
    }
}

void GameVariables::OnFrame() {
    engine::Prefs& prefs = engine().prefs();
    // Rewritten every frame from the stored balance, so coins earned in the run show at once.
    if (coinText) coinText->text = std::to_string(PrefKeys::coin.get(prefs, 0));
    if (timeText && MyTime::timeLeft >= 0.0f)
        timeText->text = wholeSeconds(MyTime::timeLeft);
    else if (PrefKeys::isChallange.get(prefs) == 0 && scoreText)
        scoreText->text = std::to_string(EnemyWaveController::highScore);
}

const std::vector<GameVariables::Box>& GameVariables::labelBoxes() {
    const long frame = engine().time().frameCount();
    if (frame == boxesFrame_) return boxes_;
    boxesFrame_ = frame;
    boxes_.clear();
    const engine::Input& input = engine().input();
    layout_.build(engine(), input.screenWidth(), input.screenHeight());
    for (const engine::UiLayout::Node& n : layout_.nodes()) {
        if (!n.text || !n.text->enabled()) continue;
        if (n.text != levelText.get() && n.text != coinText.get() && n.text != timeText.get() &&
            n.text != scoreText.get())
            continue;
        Box b{1e9f, 1e9f, -1e9f, -1e9f};
        for (engine::Vec2 p : {n.rectMin, n.rectMax, engine::Vec2{n.rectMin.x, n.rectMax.y},
                               engine::Vec2{n.rectMax.x, n.rectMin.y}}) {
            engine::Vec2 s = n.toScreen.apply(p);
            b = {std::min(b.x0, s.x), std::min(b.y0, s.y), std::max(b.x1, s.x), std::max(b.y1, s.y)};
        }
        boxes_.push_back(b);
    }
    return boxes_;
}

bool GameVariables::hides(engine::Vec2 world, float radius) {
    const engine::Camera* camera = engine::Camera::main(engine());
    if (!camera) return false;
    const engine::Vec2 c = camera->worldToScreen({world.x, world.y, 0.0f});
    const float r = std::fabs(camera->worldToScreen({world.x + radius, world.y, 0.0f}).x - c.x);
    for (const Box& b : labelBoxes()) {
        // The nearest point of the box to the disc's centre.
        const float dx = c.x - std::clamp(c.x, b.x0, b.x1);
        const float dy = c.y - std::clamp(c.y, b.y0, b.y1);
        if (dx * dx + dy * dy <= r * r) return true;
    }
    return false;
}

} // namespace game
