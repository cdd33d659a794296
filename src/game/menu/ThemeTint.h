#pragma once

#include "engine/core/Color.h"
#include "engine/scene/Component.h"

namespace game {

/// Gives the image on its own object the colour of the stored theme ("selectedMode" "Dark": `dark`,
/// anything else: `light`), every frame, so the settings' switch shows at once. For the store's cards,
/// badges, chips and buy buttons, whose labels take the theme's text colour: light under dark text, dark
/// under light text, so each label stands out from what it is drawn on in both themes.
class ThemeTint final : public engine::Component {
    ENGINE_COMPONENT(ThemeTint)
public:
    /// The image's colour in the light theme (multiplies the sprite).
    engine::Color light{1.0f, 1.0f, 1.0f, 1.0f};
    /// The image's colour in the dark theme.
    engine::Color dark{1.0f, 1.0f, 1.0f, 1.0f};

    void OnStart() override;
    void OnFrame() override;
};

} // namespace game
