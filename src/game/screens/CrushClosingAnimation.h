#pragma once

#include "engine/core/Color.h"
#include "engine/core/Ref.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

namespace game {

/// The crash panel (tagged "CrushClosingAnim"): theme colours at its first showing, and in the endless
/// mode the run's score with the best score.
class CrushClosingAnimation final : public engine::Component {
    ENGINE_COMPONENT(CrushClosingAnimation)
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
    /// What celebrates a new best on the panel (authored inactive; its own animation pops it up), or none.
    engine::Ref<engine::GameObject> newBest;

    /// Writes the score text (endless mode only) and shows the celebration when the run set a new best;
    /// called before the panel is shown.
    void ShowScore();
    /// The panel has arrived (bound to its animation): a cheer when this showing celebrates a new best.
    void Celebrate();

    void OnStart() override;

private:
    bool celebrating_ = false;
};

} // namespace game
