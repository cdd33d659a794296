#include "engine/render/Renderer.h"

#include "engine/render/Camera.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/OffscreenArrow.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/Engine.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Joystick.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextTexture.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine {

namespace {

Color lerp(Color a, Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

constexpr Color kDefaultBackground{0.1f, 0.1f, 0.1f, 1.0f};

} // namespace

Renderer::Renderer(SDL_Renderer* renderer) : backend_(renderer) {}

Renderer::~Renderer() = default;

void Renderer::draw(Engine& engine, const UiLayout& ui, int width, int height) {
    backend_.beginFrame(engine.assets(), width, height);

    // The camera: the view is 2 * orthographicSize world units high, centred on the camera, y up.
    Camera* cam = Camera::main(engine);
    backend_.clear(cam ? cam->backgroundColor : kDefaultBackground);
    motion_.beginDraw(engine);
    Vec2 cp;
    if (cam) {
        Affine2 view = motion_.world(cam->gameObject());
        cp = {view.tx, view.ty};
    }
    float size = cam ? std::max(1e-3f, cam->orthographicSize) : 5.0f;
    float ppu = height / (2.0f * size);
    toScreen_ = {ppu, 0, 0, -ppu, width * 0.5f - cp.x * ppu, height * 0.5f + cp.y * ppu};

    items_.clear();
    seq_ = 0;
    Affine2 identity;
    for (const auto* roots : {&engine.sceneRoots(), &engine.keptRoots()})
        for (std::size_t i = 0; i < roots->size(); ++i)
            collect(*(*roots)[i], identity);
    std::sort(items_.begin(), items_.end(), [](const Item& x, const Item& y) {
        return x.order != y.order ? x.order < y.order : x.seq < y.seq;
    });
    for (const Item& it : items_) {
        switch (it.kind) {
        case Kind::Sprite:
            drawSprite(*static_cast<SpriteRenderer*>(it.component), it.world);
            break;
        case Kind::Line:
            backend_.flush();
            drawLine(*static_cast<LineRenderer*>(it.component));
            break;
        case Kind::Particles:
            backend_.flush();
            drawParticles(*static_cast<ParticleSystem*>(it.component));
            break;
        case Kind::Arrow:
            drawArrow(*static_cast<OffscreenArrow*>(it.component), it.world);
            break;
        }
    }
    backend_.flush();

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
    backend_.endFrame();
}

void Renderer::prefetch(Engine& engine, const UiLayout& ui, int width, int height) {
    backend_.setDry(true);
    draw(engine, ui, width, height);
    backend_.setDry(false);
}

void Renderer::setWaitForRasters(bool wait) {
    backend_.sprites().setWaitForRasters(wait);
    if (wait) backend_.sprites().finish();
}

void Renderer::finishRasters() {
    backend_.sprites().finish();
}

void Renderer::collect(GameObject& go, const Affine2& parent) {
    if (!go.activeSelf()) return;
    for (const auto& c : go.components())
        if (&c->type() == &Canvas::staticType() && c->enabled()) return; // drawn with the user interface
    Affine2 world = parent.then(motion_.local(go));
    for (const auto& c : go.components()) {
        if (!c->enabled()) continue;
        const ComponentType* t = &c->type();
        if (t == &SpriteRenderer::staticType())
            items_.push_back(
                {static_cast<SpriteRenderer*>(c.get())->sortingOrder, seq_++, Kind::Sprite, c.get(), world});
        else if (t == &LineRenderer::staticType())
            items_.push_back(
                {static_cast<LineRenderer*>(c.get())->sortingOrder, seq_++, Kind::Line, c.get(), world});
        else if (t == &ParticleSystem::staticType())
            items_.push_back({static_cast<ParticleSystem*>(c.get())->sortingOrder, seq_++, Kind::Particles,
                              c.get(), world});
        else if (t == &OffscreenArrow::staticType())
            // Over the whole world, whatever its order.
            items_.push_back({std::numeric_limits<int>::max(), seq_++, Kind::Arrow, c.get(), world});
    }
    for (std::size_t i = 0; i < go.children().size(); ++i)
        collect(*go.children()[i], world);
}

void Renderer::drawSprite(SpriteRenderer& s, const Affine2& world) {
    SpriteSource* src = backend_.source(s.spriteSlot, s.sprite.path);
    if (!src || src->missing || s.color.a <= 0.0f) return;
    Affine2 m = toScreen_.then(world);
    float hw = src->width / 200.0f, hh = src->height / 200.0f;
    float pw = 2 * hw * m.scaleX(), ph = 2 * hh * m.scaleY();
    // Off-screen sprites cost nothing but this test.
    Vec2 centre = m.apply({0, 0});
    float reach = 0.5f * std::sqrt(pw * pw + ph * ph);
    if (centre.x + reach < 0 || centre.y + reach < 0 || centre.x - reach > backend_.width() ||
        centre.y - reach > backend_.height())
        return;
    float l = s.flipX ? hw : -hw, rt = -l;
    float t = s.flipY ? -hh : hh, bt = -t;
    Vec2 corners[4] = {m.apply({l, t}), m.apply({rt, t}), m.apply({rt, bt}), m.apply({l, bt})};
    if (RenderBackend::wantsTiles(*src, pw, ph, corners)) {
        backend_.drawTiled(*src, s.spriteSlot, corners, s.color);
        return;
    }
    // The world's sprites keep their tint as a modulation: a sprite drawn many times turned (the red
    // chasers) is copied from its atlas of turns, which is of the image as drawn.
    SpriteSource::Raster* r = backend_.sprites().raster(*src, pw, ph);
    if (!r) return;
    const bool turned = std::fabs(m.b) + std::fabs(m.c) > 1e-4f * (std::fabs(m.a) + std::fabs(m.d));
    backend_.spriteQuad(*src, *r, corners, s.color, turned);
}

void Renderer::drawLine(LineRenderer& line) {
    const auto& pts = motion_.points(line);
    std::size_t n = pts.size();
    if (n < 2 || backend_.dry()) return;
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
        Color c = lerp(line.startColor, line.endColor, t);
        Vec2 p = pts[i].xy();
        // Two vertices across each point; two triangles join them to the next point's.
        int k = backend_.meshVertex(worldToScreen(p + normal * half), c);
        backend_.meshVertex(worldToScreen(p - normal * half), c);
        if (i + 1 < n) {
            backend_.meshTriangle(k, k + 1, k + 2);
            backend_.meshTriangle(k + 1, k + 3, k + 2);
        }
    }
    backend_.drawMesh();
}

void Renderer::drawParticles(ParticleSystem& ps) {
    if (ps.particles().empty()) return;
    SpriteSource* src = backend_.source(ps.spriteSlot, ps.sprite.path);
    if (!src || src->missing) return;
    float ppu = toScreen_.a;
    float biggest = std::max(ps.startSize, ps.endSize) * ppu;
    const SpriteSource::Raster* r = backend_.sprites().raster(*src, biggest, biggest);
    if (!r) return;
    float life = ps.lifetime > 1e-4f ? ps.lifetime : 1e-4f;
    for (const auto& p : ps.particles()) {
        float t = std::clamp(p.age / life, 0.0f, 1.0f);
        float half = 0.5f * (ps.startSize + (ps.endSize - ps.startSize) * t) * ppu;
        Color col = lerp(ps.startColor, ps.endColor, t);
        if (half <= 0.05f || col.a <= 0.0f) continue;
        Vec2 c = worldToScreen(p.position);
        Vec2 corners[4] = {{c.x - half, c.y - half},
                           {c.x + half, c.y - half},
                           {c.x + half, c.y + half},
                           {c.x - half, c.y + half}};
        backend_.quad(r->texture, corners, col, true);
    }
    backend_.flush();
}

void Renderer::drawArrow(OffscreenArrow& arrow, const Affine2& world) {
    // Only what is drawn is pointed at, and in the colour it is drawn in.
    auto* sprite = arrow.gameObject().getComponent<SpriteRenderer>();
    if (!sprite || !sprite->enabled() || sprite->color.a <= 0.0f) return;
    SpriteSource* own = backend_.source(sprite->spriteSlot, sprite->sprite.path);
    SpriteSource* src = backend_.source(arrow.spriteSlot, arrow.sprite.path);
    if (!own || own->missing || !src || src->missing) return;
    Affine2 m = toScreen_.then(world);
    Vec2 at = m.apply({0, 0});
    float reach = 0.005f * std::max(own->width * m.scaleX(), own->height * m.scaleY());
    float w = static_cast<float>(backend_.width()), h = static_cast<float>(backend_.height());
    if (at.x + reach > 0 && at.y + reach > 0 && at.x - reach < w && at.y - reach < h) return;

    // The reference canvas's scale, so the arrow is as large on every screen as a button is.
    float ui = std::min(w / 1080.0f, h / 1920.0f);
    float half = 0.5f * arrow.size * ui;
    float inset = arrow.margin * ui + half;
    Vec2 centre{0.5f * w, 0.5f * h};
    Vec2 d = at - centre;
    float tx = std::fabs(d.x) > 1e-3f ? std::max(0.0f, 0.5f * w - inset) / std::fabs(d.x) : 1e9f;
    float ty = std::fabs(d.y) > 1e-3f ? std::max(0.0f, 0.5f * h - inset) / std::fabs(d.y) : 1e9f;
    Vec2 pos = centre + d * std::min(tx, ty);
    // The sprite points up the screen; turned so that up is towards the object.
    Vec2 up = d.normalized() * half, right{-up.y, up.x};
    auto draw = [&](SpriteSource& s, float scale, Vec2 at, Color color) {
        const SpriteSource::Raster* r = backend_.raster(s, 2 * half * scale, 2 * half * scale, color);
        if (!r) return;
        Vec2 u = up * scale, v = right * scale;
        Vec2 corners[4] = {at - v + u, at + v + u, at + v - u, at - v - u};
        backend_.quad(r->texture, corners, color);
    };
    SpriteSource* badge =
        arrow.badge.path.empty() ? nullptr : backend_.source(arrow.badgeSlot, arrow.badge.path);
    if (!badge || badge->missing) {
        draw(*src, 1.0f, pos, sprite->color);
        return;
    }
    // On the badge, in its own colours (faded with the object), the arrow a little smaller and its tip
    // towards the rim, the way it points.
    draw(*badge, 1.0f, pos, Color{1.0f, 1.0f, 1.0f, sprite->color.a});
    draw(*src, 0.78f, pos + up * 0.2f, sprite->color);
}

void Renderer::drawNode(const UiLayout::Node& n) {
    Color tint;
    if (n.button) {
        if (!n.button->interactable)
            tint = n.button->disabledTint;
        else if (n.button->pressed())
            tint = n.button->pressedTint;
    }
    if (n.image && n.image->enabled()) drawImage(n, tint);
    if (n.joystick) drawJoystick(n);
    if (n.text && n.text->enabled()) drawText(n);
}

void Renderer::drawImage(const UiLayout::Node& n, Color tint) {
    Image& img = *n.image;
    Color color = img.color * tint;
    // Still transparent, an image is about to fade in (a panel held back, then shown): its rasters are
    // asked for now, so that the fade draws them rather than stand-ins scaled while they are made.
    const bool hidden = color.a <= 0.0f;
    if (hidden && (img.sprite.empty() || backend_.dry())) return;
    Vec2 lo = n.rectMin, hi = n.rectMax;
    const Affine2& m = n.toScreen;
    if (img.sprite.empty()) {
        Vec2 corners[4] = {m.apply({lo.x, hi.y}), m.apply(hi), m.apply({hi.x, lo.y}), m.apply(lo)};
        backend_.quad(nullptr, corners, color);
        return;
    }
    SpriteSource* src = backend_.source(img.spriteSlot, img.sprite.path);
    if (!src || src->missing) {
        if (!hidden) {
            Vec2 corners[4] = {m.apply({lo.x, hi.y}), m.apply(hi), m.apply({hi.x, lo.y}), m.apply(lo)};
            noteImage(n, corners, DrawnImage::Shown::Nothing);
        }
        return;
    }
    if (img.preserveAspect && src->width > 0 && src->height > 0) {
        Vec2 span = hi - lo, mid = (lo + hi) * 0.5f;
        float k = std::min(span.x / src->width, span.y / src->height);
        Vec2 half{0.5f * src->width * k, 0.5f * src->height * k};
        lo = mid - half;
        hi = mid + half;
    }
    Vec2 corners[4] = {m.apply({lo.x, hi.y}), m.apply(hi), m.apply({hi.x, lo.y}), m.apply(lo)};
    const float pw = (hi.x - lo.x) * m.scaleX(), ph = (hi.y - lo.y) * m.scaleY();
    // A large panel in tiles too: its opaque inside is copied without blending.
    if (RenderBackend::wantsTiles(*src, pw, ph, corners)) {
        const DrawnImage::Shown shown = backend_.drawTiled(*src, img.spriteSlot, corners, color);
        if (!hidden) noteImage(n, corners, shown);
        return;
    }
    bool fits = false;
    const SpriteSource::Raster* r = backend_.raster(*src, pw, ph, color, &fits);
    if (hidden) return;
    noteImage(n, corners,
              !r     ? DrawnImage::Shown::Nothing
              : fits ? DrawnImage::Shown::Whole
                     : DrawnImage::Shown::StandIn);
    if (r) backend_.quad(r->texture, corners, color);
}

void Renderer::noteImage(const UiLayout::Node& n, const Vec2 (&p)[4], DrawnImage::Shown shown) {
    if (backend_.dry()) return;
    DrawnImage d{n.object,
                 std::max(0.0f, std::min({p[0].x, p[1].x, p[2].x, p[3].x})),
                 std::max(0.0f, std::min({p[0].y, p[1].y, p[2].y, p[3].y})),
                 std::min(static_cast<float>(backend_.width()), std::max({p[0].x, p[1].x, p[2].x, p[3].x})),
                 std::min(static_cast<float>(backend_.height()), std::max({p[0].y, p[1].y, p[2].y, p[3].y})),
                 shown};
    if (n.clipped) {
        d.x0 = std::max(d.x0, n.clipX0);
        d.y0 = std::max(d.y0, n.clipY0);
        d.x1 = std::min(d.x1, n.clipX1);
        d.y1 = std::min(d.y1, n.clipY1);
    }
    if (d.x1 > d.x0 && d.y1 > d.y0) drawnImages_.push_back(d);
}

void Renderer::drawJoystick(const UiLayout::Node& n) {
    Joystick& j = *n.joystick;
    const Affine2& m = n.toScreen;
    Color look = j.enabled() ? Color{} : Color{0.6f, 0.6f, 0.6f, 0.45f};
    Vec2 lo = n.rectMin, hi = n.rectMax;
    Vec2 centre = (lo + hi) * 0.5f;
    float radius = 0.5f * std::min(hi.x - lo.x, hi.y - lo.y);
    auto drawSquare = [&](SpriteSlot& slot, const SpriteRef& ref, Vec2 c, float half) {
        SpriteSource* src = backend_.source(slot, ref.path);
        if (!src || src->missing) return;
        Color color = look;
        const SpriteSource::Raster* r =
            backend_.raster(*src, 2 * half * m.scaleX(), 2 * half * m.scaleY(), color);
        if (!r) return;
        Vec2 corners[4] = {m.apply({c.x - half, c.y + half}), m.apply({c.x + half, c.y + half}),
                           m.apply({c.x + half, c.y - half}), m.apply({c.x - half, c.y - half})};
        backend_.quad(r->texture, corners, color);
    };
    drawSquare(j.baseSlot, j.baseSprite, centre, radius);
    Vec2 knob = centre + j.knobOffset() * (radius * j.travel());
    drawSquare(j.knobSlot, j.knobSprite, knob, radius * j.knobSize);
}

void Renderer::drawFocusRing(const UiLayout::Node& n) {
    const Affine2& m = n.toScreen;
    // Reference pixels: two bands a little outside the rectangle, a dark one next to it and a white one
    // round that, each as thick as the other, so one of them reads on any colour beneath: the dark on
    // the light greens and the white cards of the settings and the pause, the white on the dark theme's
    // greens and dark buttons.
    auto frame = [&](float gap, float width, Color color) {
        Vec2 lo = n.rectMin - Vec2{gap + width, gap + width}, hi = n.rectMax + Vec2{gap + width, gap + width};
        Vec2 ilo = n.rectMin - Vec2{gap, gap}, ihi = n.rectMax + Vec2{gap, gap};
        auto bar = [&](Vec2 a, Vec2 b) {
            Vec2 corners[4] = {m.apply({a.x, b.y}), m.apply(b), m.apply({b.x, a.y}), m.apply(a)};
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

float Renderer::fittedFontSize(Text& text, const UiLayout::Node& n) {
    const Affine2& m = n.toScreen;
    float scale = m.scaleY();
    float width = n.rectMax.x - n.rectMin.x, height = n.rectMax.y - n.rectMin.y;
    Text::Cache& c = text.cache;
    if (c.fitSize > 0.0f && c.fitText == text.text && c.fitFontSize == text.fontSize &&
        c.fitBold == text.bold && c.fitWidth == width && c.fitHeight == height && c.fitScale == scale)
        return c.fitSize;
    float size = static_cast<float>(text.fontSize);
    const float smallest = static_cast<float>(std::min(text.minFontSize, text.fontSize));
    // Glyphs do not shrink exactly in proportion (hinting), so measure again at the size found.
    for (int tries = 0; tries < 4; ++tries) {
        int pixels = static_cast<int>(std::lround(size * scale));
        TTF_Font* font = pixels >= 1 ? backend_.fonts().get(text.bold, pixels) : nullptr;
        if (!font) break;
        int w = 0, lines = 0;
        std::size_t start = 0;
        while (start <= text.text.size()) {
            std::size_t end = text.text.find('\n', start);
            if (end == std::string::npos) end = text.text.size();
            std::string line = text.text.substr(start, end - start);
            int lw = 0, lh = 0;
            if (!line.empty() && TTF_SizeUTF8(font, line.c_str(), &lw, &lh) == 0) w = std::max(w, lw);
            ++lines;
            start = end + 1;
        }
        int h = (lines - 1) * TTF_FontLineSkip(font) + TTF_FontHeight(font);
        float k = size / static_cast<float>(pixels);
        float wRef = static_cast<float>(w) * k, hRef = static_cast<float>(h) * k;
        if (wRef <= width && hRef <= height) break;
        float ratio = std::min(wRef > width ? width / wRef : 1.0f, hRef > height ? height / hRef : 1.0f);
        float next = std::max(smallest, std::floor(size * ratio));
        if (next >= size) next = size - 1.0f;
        if (next < smallest) break;
        size = next;
    }
    c.fitSize = size;
    c.fitText = text.text;
    c.fitFontSize = text.fontSize;
    c.fitBold = text.bold;
    c.fitWidth = width;
    c.fitHeight = height;
    c.fitScale = scale;
    return size;
}

void Renderer::drawText(const UiLayout::Node& n) {
    Text& text = *n.text;
    if (text.text.empty() || text.color.a <= 0.0f || text.fontSize <= 0 || backend_.dry()) return;
    const Affine2& m = n.toScreen;
    int align = text.alignment == "left" ? 0 : text.alignment == "right" ? 2 : 1;
    float size = text.bestFit ? fittedFontSize(text, n) : static_cast<float>(text.fontSize);
    float want = size * m.scaleY();
    if (want < 1.0f) return;
    auto& cache = text.cache.texture;
    // On a GPU the label is rendered white and tinted when drawn, so a colour change costs nothing.
    // SDL's software renderer blends a tinted or scaled copy several times slower than a plain one:
    // there the label is rendered in its colour at the size drawn.
    SDL_Color ink = backend_.copies() ? RenderBackend::bytes(text.color) : SDL_Color{255, 255, 255, 255};
    ink.a = 255;
    const Uint32 inkKey = RenderBackend::rgbOf(ink);
    const int exactPixels = static_cast<int>(std::lround(want));
    bool reuse = cache && !cache->renderer.expired() && cache->renderer.lock() == backend_.alive() &&
                 cache->text == text.text && cache->bold == text.bold && cache->align == align &&
                 cache->ink == inkKey &&
                 (backend_.copies() ? cache->pixels == exactPixels
                                    : cache->pixels >= want * 0.8f && cache->pixels <= want * 1.25f);
    if (!reuse) {
        int pixels = static_cast<int>(std::lround(want));
        TTF_Font* font = backend_.fonts().get(text.bold, pixels);
        if (!font) return;
        TTF_SetFontWrappedAlign(font, align == 0   ? TTF_WRAPPED_ALIGN_LEFT
                                      : align == 2 ? TTF_WRAPPED_ALIGN_RIGHT
                                                   : TTF_WRAPPED_ALIGN_CENTER);
        SDL_Surface* s = TTF_RenderUTF8_Blended_Wrapped(font, text.text.c_str(), ink, 0);
        if (!s) return;
        auto made = std::make_shared<TextTexture>();
        made->texture = backend_.textureOf(s);
        made->w = s->w;
        made->h = s->h;
        SDL_FreeSurface(s);
        if (!made->texture) return;
        SDL_SetTextureBlendMode(made->texture, SDL_BLENDMODE_BLEND);
        made->text = text.text;
        made->pixels = pixels;
        made->bold = text.bold;
        made->align = align;
        made->ink = inkKey;
        made->renderer = backend_.alive();
        cache = std::move(made);
    }
    // The texture's size in the label's own reference pixels.
    float k = size / static_cast<float>(cache->pixels);
    float w = cache->w * k, h = cache->h * k;
    Vec2 lo = n.rectMin, hi = n.rectMax;
    float x0 = align == 0 ? lo.x : align == 2 ? hi.x - w : 0.5f * (lo.x + hi.x) - 0.5f * w;
    float y1 = 0.5f * (lo.y + hi.y) + 0.5f * h;
    Vec2 corners[4] = {m.apply({x0, y1}), m.apply({x0 + w, y1}), m.apply({x0 + w, y1 - h}),
                       m.apply({x0, y1 - h})};
    Color tint = text.color;
    if (backend_.copies()) tint = {1, 1, 1, text.color.a};
    backend_.quad(cache->texture, corners, tint);
    DrawnText drawn{n.object, corners[0].x, corners[0].y, corners[0].x, corners[0].y, size};
    for (const Vec2& p : corners) {
        drawn.x0 = std::min(drawn.x0, p.x);
        drawn.y0 = std::min(drawn.y0, p.y);
        drawn.x1 = std::max(drawn.x1, p.x);
        drawn.y1 = std::max(drawn.y1, p.y);
    }
    drawnTexts_.push_back(drawn);
}

} // namespace engine
