#include "engine/render/Renderer.h"

#include "engine/scene/Engine.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Joystick.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextTexture.h"

#include <algorithm>
#include <cmath>

namespace engine {

Renderer::Renderer(SDL_Renderer* renderer) : backend_(renderer), world_(backend_, motion_) {}

Renderer::~Renderer() = default;

void Renderer::draw(Engine& engine, const UiLayout& ui, int width, int height) {
    backend_.beginFrame(engine.assets(), width, height);

    world_.draw(engine);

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
