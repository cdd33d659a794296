#pragma once

#include "engine/core/Color.h"
#include "engine/scene/Component.h"

#include <cstddef>

namespace game {

/// What the three panels that close a run (crash, time up, level won) have in common: their four theme
/// colours, fixed by the class, and the painting of their image and labels in the stored theme when a
/// panel is first shown.
class EndOfRunPanel : public engine::Component {
public:
    /// Panel image, light theme.
    engine::Color lightGreenAnimationColor{0.1568f, 0.7725f, 0.0901f, 1.0f};
    /// Panel image, dark theme.
    engine::Color darkGreenAnimationColor{0.098f, 0.4352f, 0.0549f, 1.0f};
    /// Panel texts, dark theme: as light as the menu's, since a 0.7547 grey read at 3.5:1 on the dark
    /// green.
    engine::Color lightGreyTextColor{0.9547f, 0.9547f, 0.9547f, 1.0f};
    /// Panel texts, light theme.
    engine::Color darkGreyTextColor{0.196f, 0.196f, 0.196f, 1.0f};

    /// Registers the four colours, in this order, as fields of the panel class T: runtime state, which
    /// scene data may not set.
    template <class T> static engine::TypeBuilder<T>& describeColours(engine::TypeBuilder<T>& t) {
        return t.template field<&EndOfRunPanel::lightGreenAnimationColor>("lightGreenAnimationColor")
            .runtime()
            .template field<&EndOfRunPanel::darkGreenAnimationColor>("darkGreenAnimationColor")
            .runtime()
            .template field<&EndOfRunPanel::lightGreyTextColor>("lightGreyTextColor")
            .runtime()
            .template field<&EndOfRunPanel::darkGreyTextColor>("darkGreyTextColor")
            .runtime();
    }

protected:
    /// The image on the panel's own object in the theme's green, and its first labels (counted over the
    /// panel and everything beneath it, in hierarchy order) in the theme's grey: `darkLabels` of them in
    /// the dark theme, `lightLabels` in the light one. The others keep their authored colour.
    void paintTheme(std::size_t darkLabels, std::size_t lightLabels);
};

} // namespace game
