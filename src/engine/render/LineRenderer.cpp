#include "engine/render/LineRenderer.h"

#include <algorithm>

namespace engine {

ENGINE_REGISTER_COMPONENT(LineRenderer)

void LineRenderer::describe(TypeBuilder<LineRenderer>& t) {
    t.field<&LineRenderer::startWidth>("startWidth")
        .field<&LineRenderer::endWidth>("endWidth")
        .field<&LineRenderer::startColor>("startColor")
        .field<&LineRenderer::endColor>("endColor")
        .field<&LineRenderer::sortingOrder>("sortingOrder")
        .field<&LineRenderer::positions_>("positions");
}

void LineRenderer::setPositions(const std::vector<Vec3>& points) {
    std::size_t n = std::min(points.size(), positions_.size());
    std::copy(points.begin(), points.begin() + static_cast<std::ptrdiff_t>(n), positions_.begin());
}

namespace {
std::vector<LineRenderer*>& registry() {
    static std::vector<LineRenderer*> lines;
    return lines;
}
void unlist(LineRenderer* line) {
    auto& lines = registry();
    lines.erase(std::remove(lines.begin(), lines.end(), line), lines.end());
}
} // namespace

const std::vector<LineRenderer*>& LineRenderer::live() {
    return registry();
}

void LineRenderer::OnCreate() {
    registry().push_back(this);
}

void LineRenderer::OnDestroy() {
    unlist(this);
}

LineRenderer::~LineRenderer() {
    unlist(this);
}

} // namespace engine
