#pragma once

#include "engine/core/Color.h"
#include "engine/core/Ref.h"
#include "engine/core/Vec2.h"
#include "engine/scene/Component.h"
#include "engine/ui/RectLayout.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiLayout.h"

#include <vector>

namespace game {

/// The heads-up display of a level: coins in both modes, level and seconds left in a challenge, the
/// run's score in the endless arena. Also pins the joystick to the bottom-left corner.
class GameVariables final : public engine::Component {
    ENGINE_COMPONENT(GameVariables)
public:
    /// "Level : 07" (challenge mode).
    engine::Ref<engine::Text> levelText;
    /// The coin balance (both modes).
    engine::Ref<engine::Text> coinText;
    /// Whole seconds left (challenge mode); absent in the endless arena.
    engine::Ref<engine::Text> timeText;
    /// Enemies smashed in the run (endless mode).
    engine::Ref<engine::Text> scoreText;
    /// The joystick's layout rectangle, found before the first frame.
    engine::Ref<engine::RectLayout> joystick;
    /// Text colour of the dark theme.
    engine::Color lightGreyTextColor{0.9547f, 0.9547f, 0.9547f, 1.0f};
    /// Text colour of the light theme.
    engine::Color darkGreyTextColor{0.196f, 0.196f, 0.196f, 1.0f};

    void OnStart() override;
    void OnFrame() override;

    /// Whether a disc of `radius` world units round `world` lies on the screen, as the camera shows it
    /// now, under one of the labels (the coins, the seconds left or the score, the level), where a
    /// player cannot see what is there. The labels' rectangles count, not only their glyphs.
    bool hides(engine::Vec2 world, float radius);

private:
    struct Box {
        float x0, y0, x1, y1;
    };
    /// The labels' rectangles on the screen (pixels), laid out once a frame when asked for.
    const std::vector<Box>& labelBoxes();
    engine::UiLayout layout_;
    std::vector<Box> boxes_;
    long boxesFrame_ = -1;
};

} // namespace game
