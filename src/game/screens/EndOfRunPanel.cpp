/*
 * Shared painting for end-of-run panels: the cover image is coloured first, then the leading text
 * labels, as many as the caller names for the stored theme.
 */
#include "game/screens/EndOfRunPanel.h"

#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Text.h"
#include "game/screens/CoverColour.h"
#include "game/state/Settings.h"

#include <vector>

namespace game {

void EndOfRunPanel::paintTheme(std::size_t darkLabels, std::size_t lightLabels) {
    CoverColour::paint(*this, lightGreenAnimationColor, darkGreenAnimationColor);
    const bool dark = Settings::darkTheme(engine().prefs());
    std::vector<engine::Text*> texts;
    // The panel may still be hidden when it is painted.
    gameObject().getComponentsInChildren<engine::Text>(texts, true);
    // Labels past this count keep their own colour; paintTheme(1, 1) recolours just the first.
    const std::size_t painted = dark ? darkLabels : lightLabels;
    for (std::size_t i = 0; i < texts.size() && i < painted; ++i)
        texts[i]->color = dark ? lightGreyTextColor : darkGreyTextColor;
}

} // namespace game
