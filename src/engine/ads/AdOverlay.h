#pragma once

#include "engine/core/Ref.h"

#include <functional>
#include <string>

namespace engine {

class Engine;
class GameObject;
class RectLayout;
class Text;

/// The placeholder ad on screen: a canvas of ordinary user-interface objects ("/AdOverlay"), kept
/// across scene loads and drawn above every other canvas, with the placement, a countdown and a close
/// button. It is plain scene data, so the display draws and hit-tests it like any panel and the state
/// dump shows it.
class AdOverlay {
public:
    /// Canvas order above anything a scene authors.
    static constexpr int kSortingOrder = 30000;

    /// Builds the overlay for `placement`, lasting `seconds`; `onClose` runs when the close button is
    /// released.
    AdOverlay(Engine& engine, const std::string& placement, bool rewarded, bool testMode, float seconds,
              std::function<void()> onClose);
    /// Hides the overlay at once and destroys its objects at the end of the next frame.
    ~AdOverlay();
    AdOverlay(const AdOverlay&) = delete;
    AdOverlay& operator=(const AdOverlay&) = delete;

    /// Shows `seconds` (real time) left: the countdown text and the progress bar.
    void setRemaining(float seconds);

private:
    Engine& engine_;
    Ref<GameObject> root_;
    Ref<Text> countdown_;
    Ref<RectLayout> progress_;
    bool rewarded_;
    float total_;
};

} // namespace engine
