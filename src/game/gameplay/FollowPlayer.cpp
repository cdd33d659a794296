#include "game/gameplay/FollowPlayer.h"

#include "engine/render/Camera.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/Engine.h"
#include "game/gameplay/PlayerMovement.h"

namespace game {

namespace {
/// Half the view height while playing (world units).
constexpr float kPlayZoom = 12.0f;
/// Zoom-out per frame while the vehicle is hidden, so the end of a run shows the arena.
constexpr float kZoomOutPerFrame = 0.5f;
} // namespace

ENGINE_REGISTER_COMPONENT(FollowPlayer)

void FollowPlayer::describe(engine::TypeBuilder<FollowPlayer>& t) {
    t.field<&FollowPlayer::player>("player").runtime().field<&FollowPlayer::position>("position");
}

void FollowPlayer::OnStart() {
    player = engine().findWithTag("Player");
}

void FollowPlayer::OnFrame() {
    if (!player) return;
    auto* sprite = player->getComponent<engine::SpriteRenderer>();
    bool isCamera = gameObject().compareTag("MainCamera");
    auto* camera = isCamera ? gameObject().getComponent<engine::Camera>() : nullptr;
    if (sprite && sprite->enabled()) {
        hiddenFor_ = 0.0f;
        gameObject().setPosition(player->transformPoint(position));
        if (camera) camera->orthographicSize = kPlayZoom;
        return;
    }
    // Real seconds, as the zoom counts frames: a paused end still pulls back.
    hiddenFor_ += engine().time().unscaledDeltaTime();
    if (camera && hiddenFor_ >= PlayerMovement::kWreckSeconds) camera->orthographicSize += kZoomOutPerFrame;
}

} // namespace game
