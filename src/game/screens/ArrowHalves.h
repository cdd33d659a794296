#pragma once

#include "engine/core/Color.h"
#include "engine/core/Ref.h"
#include "engine/scene/Component.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

#include <utility>
#include <vector>

namespace game {

/// The two halves of the screen that steer in the arrows scheme, drawn faintly over the arena for the
/// first seconds of a run, each with its arrow and words, so a new player sees where to hold. Its
/// object and everything beneath it fade in, stay and fade out, then go; in the joystick scheme, or for
/// a vehicle that swings round a held spot instead, they go at once. They catch no pointer.
class ArrowHalves final : public engine::Component {
    ENGINE_COMPONENT(ArrowHalves)
public:
    /// Seconds of game time: fading in, shown at full strength, fading out.
    float fadeIn = 0.5f;
    float hold = 3.0f;
    float fadeOut = 1.0f;

    void OnStart() override;
    void OnFrame() override;

private:
    /// Sets every image and text beneath to `strength` (0 to 1) of its authored opacity.
    void Show(float strength);

    std::vector<std::pair<engine::Ref<engine::Image>, engine::Color>> images_;
    std::vector<std::pair<engine::Ref<engine::Text>, engine::Color>> texts_;
    float shownFor_ = 0.0f;
};

} // namespace game
