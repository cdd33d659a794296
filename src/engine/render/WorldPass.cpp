/*
 * Draws one frame of the world in two stages. draw() sets up the camera view in toScreen_, then
 * collect() walks the scene roots and the kept roots depth-first and adds an entry to items_ for
 * each enabled component with a registered drawing. The entries are sorted and handed to their
 * draw functions, which get this pass back to reach the back end and toScreen_, so toScreen_ must
 * be set before the first of them runs.
 */
#include "engine/render/WorldPass.h"

#include "engine/render/Camera.h"
#include "engine/render/Interpolation.h"
#include "engine/scene/Engine.h"

#include <algorithm>

namespace engine {

namespace {

constexpr Color kDefaultBackground{0.1f, 0.1f, 0.1f, 1.0f};

} // namespace

WorldPass::WorldPass(RenderBackend& backend, Interpolation& motion) : backend_(backend), motion_(motion) {}

Color WorldPass::blend(Color a, Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

void WorldPass::draw(Engine& engine) {
    Camera* cam = Camera::main(engine);
    backend_.clear(cam ? cam->backgroundColor : kDefaultBackground);
    motion_.beginDraw(engine);
    Vec2 cp;
    if (cam) {
        Affine2 view = motion_.world(cam->gameObject());
        cp = {view.tx, view.ty};
    }
    const float width = static_cast<float>(backend_.width()), height = static_cast<float>(backend_.height());
    float size = cam ? std::max(1e-3f, cam->orthographicSize) : 5.0f;
    float ppu = height / (2.0f * size);
    // With height 600 and size 5, ppu is 60: the camera's position lands at mid-screen, and a
    // point one unit above it 60 pixels higher, since y is negated.
    toScreen_ = {ppu, 0, 0, -ppu, width * 0.5f - cp.x * ppu, height * 0.5f + cp.y * ppu};

    items_.clear();
    seq_ = 0;
    Affine2 identity;
    for (const auto* roots : {&engine.sceneRoots(), &engine.keptRoots()})
        for (std::size_t i = 0; i < roots->size(); ++i)
            collect(*(*roots)[i], identity);
    // std::sort is not stable, so seq keeps equal orders in the sequence they were collected.
    std::sort(items_.begin(), items_.end(), [](const Item& x, const Item& y) {
        return x.order != y.order ? x.order < y.order : x.seq < y.seq;
    });
    for (const Item& it : items_)
        it.draw(*it.component, it.world, *this);
    backend_.flush();
}

void WorldPass::collect(GameObject& go, const Affine2& parent) {
    // Returning here leaves out the whole subtree.
    if (!go.activeSelf()) return;
    // A canvas and everything on it are drawn with the user interface.
    for (const auto& c : go.components())
        if ((c->type().hooks & kHookUiRoot) && c->enabled()) return;
    Affine2 world = parent.then(motion_.local(go));
    const auto& kinds = Table::entries();
    for (const auto& c : go.components()) {
        if (!c->enabled()) continue;
        const int k = Table::find(c->type());
        if (k < 0) continue;
        const Drawing& d = kinds[static_cast<std::size_t>(k)].drawing;
        items_.push_back({d.order(*c), seq_++, d.draw, c.get(), world});
    }
    for (std::size_t i = 0; i < go.children().size(); ++i)
        collect(*go.children()[i], world);
}

} // namespace engine
