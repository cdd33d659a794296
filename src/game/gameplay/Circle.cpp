#include "game/gameplay/Circle.h"

#include "engine/render/LineRenderer.h"
#include "engine/scene/Engine.h"

#include <cmath>

namespace game {

ENGINE_REGISTER_COMPONENT(Circle)

void Circle::describe(engine::TypeBuilder<Circle>& t) {
    t.field<&Circle::player>("player")
        .field<&Circle::lastPoint>("lastPoint")
        .field<&Circle::oneBeforeLastPoint>("oneBeforeLastPoint");
}

void Circle::OnStart() {
    player = engine().findWithTag("Player");
}

void Circle::OnPhysicsStep() {
    if (!player) return;
    // Looked up every step: the rope's renderer is the vehicle's, and only the drawn line is shared.
    auto* line = player->getComponent<engine::LineRenderer>();
    if (!line || line->positionCount() < 2) return;
    int n = line->positionCount();
    lastPoint = line->getPosition(n - 1);
    oneBeforeLastPoint = line->getPosition(n - 2);
    gameObject().setPosition(lastPoint);
    float phi = std::atan2(lastPoint.x - oneBeforeLastPoint.x, oneBeforeLastPoint.y - lastPoint.y);
    gameObject().setRotation(phi * 57.29578f);
}

} // namespace game
