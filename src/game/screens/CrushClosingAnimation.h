#pragma once

#include "engine/core/Ref.h"
#include "engine/scene/GameObject.h"
#include "game/screens/EndOfRunPanel.h"

namespace game {

/// The crash panel (tagged "CrushClosingAnim"): theme colours at its first showing, and in the endless
/// mode the run's score with the best score.
class CrushClosingAnimation final : public EndOfRunPanel {
    ENGINE_COMPONENT(CrushClosingAnimation)
public:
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
