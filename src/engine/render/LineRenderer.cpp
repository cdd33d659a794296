#include "engine/render/LineRenderer.h"

#include "engine/render/Interpolation.h"
#include "engine/render/WorldPass.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

void draw(LineRenderer& line, const Affine2&, WorldPass& pass) {
    RenderBackend& b = pass.backend();
    // Over what came before it: the sprites waiting in a batch go out first.
    b.flush();
    const auto& pts = pass.motion().points(line);
    std::size_t n = pts.size();
    if (n < 2 || b.dry()) return;
    // The length along the line to each point, summed the same way twice: once for the whole, then
    // point by point.
    float total = 0.0f;
    for (std::size_t i = 1; i < n; ++i)
        total += Vec2::distance(pts[i].xy(), pts[i - 1].xy());
    float along = 0.0f;
    for (std::size_t i = 0; i < n; ++i) {
        if (i > 0) along += Vec2::distance(pts[i].xy(), pts[i - 1].xy());
        float t = total > 1e-6f ? along / total : static_cast<float>(i) / static_cast<float>(n - 1);
        Vec2 prev = pts[i > 0 ? i - 1 : i].xy(), next = pts[i + 1 < n ? i + 1 : i].xy();
        Vec2 dir = (next - prev).normalized();
        if (dir == Vec2{}) dir = {1, 0};
        Vec2 normal{-dir.y, dir.x};
        // Mitre: keep the strip's width across a bend, within reason at sharp corners.
        float mitre = 1.0f;
        if (i > 0 && i + 1 < n) {
            Vec2 seg = (pts[i].xy() - prev).normalized();
            float d = std::fabs(normal.dot(Vec2{-seg.y, seg.x}));
            mitre = d > 0.34f ? 1.0f / d : 3.0f;
        }
        float half = 0.5f * (line.startWidth + (line.endWidth - line.startWidth) * t) * mitre;
        Color c = WorldPass::blend(line.startColor, line.endColor, t);
        Vec2 p = pts[i].xy();
        // Two vertices across each point; two triangles join them to the next point's.
        int k = b.meshVertex(pass.toScreen(p + normal * half), c);
        b.meshVertex(pass.toScreen(p - normal * half), c);
        if (i + 1 < n) {
            b.meshTriangle(k, k + 1, k + 2);
            b.meshTriangle(k + 1, k + 3, k + 2);
        }
    }
    b.drawMesh();
}

[[maybe_unused]] const bool drawn =
    WorldPass::add<LineRenderer, &WorldPass::sortingOrder<LineRenderer>, &draw>();

} // namespace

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
    // The shorter list decides: 5 points given to 3 held copies the first 3.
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
