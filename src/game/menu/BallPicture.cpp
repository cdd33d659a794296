#include "game/menu/BallPicture.h"

#include "engine/scene/Engine.h"
#include "engine/ui/RectLayout.h"
#include "game/gameplay/GameManager.h"
#include "game/state/PrefKeys.h"
#include "game/state/SavedValues.h"

#include <algorithm>

namespace game {

ENGINE_REGISTER_COMPONENT(BallPicture)

void BallPicture::describe(engine::TypeBuilder<BallPicture>& t) {
    t.field<&BallPicture::smallest>("smallest").field<&BallPicture::largest>("largest");
}

float BallPicture::sideFor(int circleSize) const {
    const float first = GameManager::ballScale(SavedValues::kSmallestBallSize);
    const float last = GameManager::ballScale(SavedValues::kLargestBallSize);
    const float scale = GameManager::ballScale(SavedValues::heldBallSize(circleSize));
    // In proportion to scale / (scale + k), with k chosen so the two ends come out as given: early steps
    // grow the picture by nearly as much as they grow the ball, the last ones by little, so the card
    // holds the largest. Without room for that curve (the ends further apart than the scales), in
    // proportion to the scale itself.
    const float ratio = std::max(largest / std::max(smallest, 1.0f), 1.0f);
    if (ratio >= last / first) return smallest * scale / first;
    const float k = first * last * (ratio - 1.0f) / (last - ratio * first);
    return largest * (scale / (scale + k)) / (last / (last + k));
}

void BallPicture::OnStart() {
    OnFrame();
}

void BallPicture::OnFrame() {
    auto* layout = gameObject().getComponent<engine::RectLayout>();
    if (!layout) return;
    const float side = sideFor(PrefKeys::circleSize.get(engine().prefs()));
    layout->sizeDelta = {side, side};
}

} // namespace game
