#include "engine/render/UiPass.h"

#include "engine/scene/GameObject.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

/// The screen box of a quad: the least and greatest x and y of its corners.
struct Box {
    float x0, y0, x1, y1;
};
Box boxOf(const Vec2 (&p)[4]) {
    return {std::min({p[0].x, p[1].x, p[2].x, p[3].x}), std::min({p[0].y, p[1].y, p[2].y, p[3].y}),
            std::max({p[0].x, p[1].x, p[2].x, p[3].x}), std::max({p[0].y, p[1].y, p[2].y, p[3].y})};
}

} // namespace

UiPass::UiPass(RenderBackend& backend) : backend_(backend) {}

void UiPass::corners(const Affine2& m, Vec2 lo, Vec2 hi, Vec2 (&out)[4]) {
    out[0] = m.apply({lo.x, hi.y});
    out[1] = m.apply(hi);
    out[2] = m.apply({hi.x, lo.y});
    out[3] = m.apply(lo);
}

void UiPass::draw(const UiLayout& ui) {
    bool clipped = false;
    SDL_Rect clip{0, 0, 0, 0};
    if (!backend_.dry()) {
        drawnTexts_.clear();
        drawnImages_.clear();
    }
    const GameObject* focus = ui.focus.get();
    int ring = -1;
    const auto& nodes = ui.nodes();
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const UiLayout::Node& n = nodes[i];
        if (n.clipped) {
            SDL_Rect want{static_cast<int>(std::floor(n.clipX0)), static_cast<int>(std::floor(n.clipY0)),
                          static_cast<int>(std::ceil(n.clipX1 - n.clipX0)),
                          static_cast<int>(std::ceil(n.clipY1 - n.clipY0))};
            if (backend_.dry()) {
            } else if (!clipped || want.x != clip.x || want.y != clip.y || want.w != clip.w ||
                       want.h != clip.h) {
                clip = want;
                clipped = true;
                backend_.setClip(&clip);
            }
        } else if (clipped) {
            clipped = false;
            backend_.setClip(nullptr);
        }
        drawNode(n);
        if (focus && n.object == focus) ring = static_cast<int>(i);
        if (ring >= 0) {
            // The ring goes on once the focused object and everything on it are drawn.
            bool inside = false;
            if (i + 1 < nodes.size())
                for (int p = nodes[i + 1].parent; p >= 0 && !inside;
                     p = nodes[static_cast<std::size_t>(p)].parent)
                    inside = p == ring;
            if (!inside) {
                // Not cut by a scroll view: what has the focus is on the panel in the middle of it,
                // and the ring stands a little outside.
                if (clipped) backend_.setClip(nullptr);
                drawFocusRing(nodes[static_cast<std::size_t>(ring)]);
                if (clipped) backend_.setClip(&clip);
                ring = -1;
            }
        }
    }
}

void UiPass::drawNode(const UiLayout::Node& n) {
    const auto& kinds = Table::entries();
    found_.assign(kinds.size(), nullptr);
    for (const auto& c : n.object->components())
        if (const int k = Table::find(c->type()); k >= 0) found_[static_cast<std::size_t>(k)] = c.get();
    for (std::size_t k = 0; k < kinds.size(); ++k)
        if (found_[k]) kinds[k].drawing(*found_[k], n, *this);
}

void UiPass::drawFocusRing(const UiLayout::Node& n) {
    const Affine2& m = n.toScreen;
    // Reference pixels: two bands a little outside the rectangle, a dark one next to it and a white one
    // round that, each as thick as the other, so one of them reads on any colour beneath: the dark on
    // the light greens and the white cards of the settings and the pause, the white on the dark theme's
    // greens and dark buttons.
    auto frame = [&](float gap, float width, Color color) {
        Vec2 lo = n.rectMin - Vec2{gap + width, gap + width}, hi = n.rectMax + Vec2{gap + width, gap + width};
        Vec2 ilo = n.rectMin - Vec2{gap, gap}, ihi = n.rectMax + Vec2{gap, gap};
        auto bar = [&](Vec2 a, Vec2 b) {
            Vec2 corners[4];
            UiPass::corners(m, a, b, corners);
            backend_.quad(nullptr, corners, color);
        };
        bar({lo.x, ihi.y}, hi);
        bar(lo, {hi.x, ilo.y});
        bar({lo.x, ilo.y}, {ilo.x, ihi.y});
        bar({ihi.x, ilo.y}, {hi.x, ihi.y});
    };
    frame(6.0f, 10.0f, Color{0.06f, 0.12f, 0.06f, 1.0f});
    frame(16.0f, 10.0f, Color{1.0f, 1.0f, 1.0f, 1.0f});
    backend_.flush();
}

void UiPass::noteImage(const UiLayout::Node& n, const Vec2 (&p)[4], DrawnImage::Shown shown) {
    if (backend_.dry()) return;
    const Box box = boxOf(p);
    DrawnImage d{n.object,
                 std::max(0.0f, box.x0),
                 std::max(0.0f, box.y0),
                 std::min(static_cast<float>(backend_.width()), box.x1),
                 std::min(static_cast<float>(backend_.height()), box.y1),
                 shown};
    if (n.clipped) {
        d.x0 = std::max(d.x0, n.clipX0);
        d.y0 = std::max(d.y0, n.clipY0);
        d.x1 = std::min(d.x1, n.clipX1);
        d.y1 = std::min(d.y1, n.clipY1);
    }
    if (d.x1 > d.x0 && d.y1 > d.y0) drawnImages_.push_back(d);
}

void UiPass::noteText(const UiLayout::Node& n, const Vec2 (&p)[4], float fontSize) {
    const Box box = boxOf(p);
    drawnTexts_.push_back({n.object, box.x0, box.y0, box.x1, box.y1, fontSize});
}

} // namespace engine
