/*
 * Flattens one moment of the running game into a list of quads plus one triangle strip, then
 * replays them with plain SDL2 calls. The constructor does the costly work: it walks the active
 * objects, rasterises the images, sorts the world's quads, and appends the interface's after them.
 * `draw` reads only these lists, so it can run any number of times, and later changes in the scene
 * do not show. Images go through caches keyed by file and size, and the texture map is what the
 * destructor frees.
 */
#include "engine/render/BareDraw.h"

#include "engine/render/Camera.h"
#include "engine/render/Display.h"
#include "engine/render/FontCache.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/Assets.h"
#include "engine/scene/Engine.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Joystick.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiInput.h"

#include <SDL2/SDL_image.h>
#include <SDL2/SDL_ttf.h>
#include <algorithm>
#include <cmath>

namespace {
// Out-of-range values are clamped before scaling, so 1.2 gives 255 rather than wrapping round.
// Halves round up: 0.5 becomes 127.5, then 128.
Uint8 byte(float v) {
    return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}
SDL_Color bytes(const engine::Color& c) {
    return {byte(c.r), byte(c.g), byte(c.b), byte(c.a)};
}
} // namespace

// Remembers the answer per file, failures included: a file that does not load is stored as 0 by 0
// and not tried again.
std::pair<int, int> BareDraw::naturalSize(const std::string& file) {
    if (auto it = sizes_.find(file); it != sizes_.end()) return it->second;
    std::pair<int, int> size{0, 0};
    if (SDL_Surface* s = IMG_Load(file.c_str())) {
        size = {s->w, s->h};
        SDL_FreeSurface(s);
    }
    return sizes_[file] = size;
}

SDL_Texture* BareDraw::rasterise(const std::string& file, int w, int h) {
    w = std::clamp(w, 1, 4096);
    h = std::clamp(h, 1, 4096);
    // The key is made after the clamp, so requests for 5000x3000 and 4500x3000 share one 4096x3000
    // texture. A failed load is stored as null and is not repeated either.
    auto key = std::make_tuple(file, w, h);
    if (auto it = textures_.find(key); it != textures_.end()) return it->second;
    SDL_Texture* t = nullptr;
    if (SDL_RWops* io = SDL_RWFromFile(file.c_str(), "rb")) {
        if (SDL_Surface* s = IMG_LoadSizedSVG_RW(io, w, h)) {
            t = SDL_CreateTextureFromSurface(renderer_, s);
            SDL_FreeSurface(s);
        }
        // The sized SVG loader leaves the stream open, so it is closed here whether or not the
        // load worked.
        SDL_RWclose(io);
    }
    if (t) SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    return textures_[key] = t;
}

// Draws the label in white, so that the colour modulation in `draw` can give it its real colour. A
// wrap width of 0 breaks lines only at newlines. On success `w` and `h` receive the raster's size;
// when null is returned for a missing font or surface they keep the caller's values.
SDL_Texture* BareDraw::textTexture(const std::string& text, bool bold, int pixels, int& w, int& h) {
    TTF_Font* font = TTF_OpenFont((bold ? boldFont_ : regularFont_).c_str(), pixels);
    if (!font) return nullptr;
    SDL_Surface* s = TTF_RenderUTF8_Blended_Wrapped(font, text.c_str(), SDL_Color{255, 255, 255, 255}, 0);
    TTF_CloseFont(font);
    if (!s) return nullptr;
    SDL_Texture* t = SDL_CreateTextureFromSurface(renderer_, s);
    w = s->w;
    h = s->h;
    SDL_FreeSurface(s);
    if (t) SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    textures_[std::make_tuple("text:" + text + std::to_string(pixels), w, h)] = t;
    return t;
}

// Shrinks source and destination together, so the visible picture keeps its scale. For a 1080 wide
// screen, a 4096 texel texture drawn 8192 wide from x = -3556 has 0.5 texels per pixel: texels
// 1778 to 2318 remain, drawn from 0 to 1080. Whole turns count as upright; other angles, plain
// fills and empty rectangles are left as they are.
void BareDraw::cutToScreen(Quad& q, int width, int height) {
    const float margin = engine::Renderer::kClipMargin;
    if (!q.texture || std::fmod(q.angle, 360.0) != 0.0 || q.dst.w <= 0 || q.dst.h <= 0) return;
    if (q.dst.x >= -margin && q.dst.y >= -margin && q.dst.x + q.dst.w <= width + margin &&
        q.dst.y + q.dst.h <= height + margin)
        return;
    // The real texture size is asked for because `rasterise` caps it at 4096, so it can be smaller
    // than the destination.
    int tw = 0, th = 0;
    SDL_QueryTexture(q.texture, nullptr, nullptr, &tw, &th);
    float kx = tw / q.dst.w, ky = th / q.dst.h; // texels per pixel
    // The near edge rounds down and the far edge up, so a texel only partly under the screen is
    // still kept.
    int x0 = std::max(0, static_cast<int>(std::floor(-q.dst.x * kx)));
    int x1 = std::min(tw, static_cast<int>(std::ceil((width - q.dst.x) * kx)));
    int y0 = std::max(0, static_cast<int>(std::floor(-q.dst.y * ky)));
    int y1 = std::min(th, static_cast<int>(std::ceil((height - q.dst.y) * ky)));
    if (x0 >= x1 || y0 >= y1) return;
    q.part = true;
    q.src = {x0, y0, x1 - x0, y1 - y0};
    // Whole pixels, so the copy covers exactly the pixels those texels cover.
    auto px = [](float v) { return std::floor(v + 0.5f); };
    // Both edges are worked out from the old `dst`, which must stay untouched until the new
    // rectangle is complete.
    float left = px(q.dst.x + x0 / kx), top = px(q.dst.y + y0 / ky);
    q.dst = {left, top, px(q.dst.x + x1 / kx) - left, px(q.dst.y + y1 / ky) - top};
}

BareDraw::BareDraw(engine::Engine& engine, engine::Display& display, int width, int height) {
    // SDL_ttf counts its initialisations, so this one is paired with the `TTF_Quit` in the
    // destructor and does not end another user's.
    TTF_Init();
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    renderer_ = SDL_CreateSoftwareRenderer(surface_);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);

    engine::Camera* cam = engine::Camera::main(engine);
    background_ = bytes(cam ? cam->backgroundColor : engine::Color{});
    background_.a = 255;
    engine::Vec3 cp = cam ? cam->gameObject().position() : engine::Vec3{};
    // Pixels per world unit: the orthographic size is half the view's height, so 1920 pixels at
    // size 12 give 1920 / 24 = 80.
    float ppu = static_cast<float>(height) / (2.0f * (cam ? cam->orthographicSize : 5.0f));
    // World y grows upwards and screen y downwards, hence the minus on the second coordinate.
    auto toScreen = [&](engine::Vec2 p) {
        return engine::Vec2{width * 0.5f + (p.x - cp.x) * ppu, height * 0.5f - (p.y - cp.y) * ppu};
    };
    // An asset that cannot be resolved becomes an empty path, which the sprite branch tests for.
    auto file = [&](const std::string& path) {
        auto f = engine.assets().resolve(path);
        return f ? f->string() : std::string();
    };
    regularFont_ = file(engine::FontCache::kRegular);
    boldFont_ = file(engine::FontCache::kBold);
    // Tests the circle through the quad's corners, so the answer holds at any rotation. It may
    // keep a quad whose corners just miss the screen, but does not drop a visible one.
    auto onScreen = [&](engine::Vec2 c, float w, float h) {
        float reach = 0.5f * std::sqrt(w * w + h * h);
        return c.x + reach >= 0 && c.y + reach >= 0 && c.x - reach <= width && c.y - reach <= height;
    };

    // The world, in the engine's drawing order (sorting order, then hierarchy order).
    struct Item {
        int order;
        int seq;
        Quad quad;
    };
    std::vector<Item> items;
    int seq = 0;
    engine.forEachActive([&](engine::GameObject& go) {
        for (const auto& c : go.components()) {
            if (!c->enabled()) continue;
            if (auto* s = dynamic_cast<engine::SpriteRenderer*>(c.get())) {
                std::string f = file(s->sprite.path);
                auto [nw, nh] = naturalSize(f);
                engine::Vec3 scale = go.lossyScale();
                // An image counts 100 of its own pixels to a world unit: 200 wide at scale 1 and
                // 80 pixels per unit gives 160 on screen. A mirrored scale counts by its size
                // alone.
                float w = nw / 100.0f * std::fabs(scale.x) * ppu, h = nh / 100.0f * std::fabs(scale.y) * ppu;
                engine::Vec2 centre = toScreen(go.position().xy());
                // Tested before rasterising, so hidden sprites cost no texture.
                if (f.empty() || s->color.a <= 0.0f || !onScreen(centre, w, h)) continue;
                SDL_Texture* t = rasterise(f, static_cast<int>(std::ceil(w)), static_cast<int>(std::ceil(h)));
                // SDL turns clockwise for positive angles, so the rotation changes sign.
                items.push_back(
                    {s->sortingOrder,
                     seq++,
                     {t, {centre.x - w / 2, centre.y - h / 2, w, h}, -go.rotation(), bytes(s->color)}});
            } else if (auto* p = dynamic_cast<engine::ParticleSystem*>(c.get())) {
                // One texture at the larger of the two end sizes serves the whole system; smaller
                // particles are scaled down from it.
                float biggest = std::max(p->startSize, p->endSize) * ppu;
                SDL_Texture* t = rasterise(file(p->sprite.path), static_cast<int>(std::ceil(biggest)),
                                           static_cast<int>(std::ceil(biggest)));
                for (const auto& q : p->particles()) {
                    // Each particle at its size and colour along its life, as the engine shows it; the
                    // ones too small or faded to show are not drawn.
                    float k = std::clamp(q.age / std::max(p->lifetime, 1e-4f), 0.0f, 1.0f);
                    // With sizes 1 to 0, an age of 0.5 in a lifetime of 2 gives k = 0.25 and a
                    // size of 0.75 units.
                    float size = (p->startSize + (p->endSize - p->startSize) * k) * ppu;
                    const engine::Color &a = p->startColor, &b = p->endColor;
                    engine::Color colour{a.r + (b.r - a.r) * k, a.g + (b.g - a.g) * k, a.b + (b.b - a.b) * k,
                                         a.a + (b.a - a.a) * k};
                    if (size <= 0.1f || colour.a <= 0.0f) continue;
                    engine::Vec2 centre = toScreen(q.position);
                    items.push_back(
                        {p->sortingOrder,
                         seq++,
                         {t, {centre.x - size / 2, centre.y - size / 2, size, size}, 0.0, bytes(colour)}});
                }
            } else if (auto* line = dynamic_cast<engine::LineRenderer*>(c.get())) {
                const auto& pts = line->positions();
                SDL_Color col = bytes(line->startColor);
                for (std::size_t i = 0; i < pts.size(); ++i) {
                    // The direction at a point runs from its previous neighbour to its next, which
                    // shares the bend between both segments. An end point stands in for its own
                    // missing neighbour.
                    engine::Vec2 next = pts[std::min(i + 1, pts.size() - 1)].xy();
                    engine::Vec2 prev = pts[i > 0 ? i - 1 : 0].xy();
                    engine::Vec2 dir = (next - prev).normalized();
                    engine::Vec2 n{-dir.y * line->startWidth * 0.5f, dir.x * line->startWidth * 0.5f};
                    // The offset is added in world units before the conversion, so the line's
                    // width scales with the view.
                    engine::Vec2 a = toScreen(pts[i].xy() + n), b = toScreen(pts[i].xy() - n);
                    strip_.push_back({{a.x, a.y}, col, {0, 0}});
                    strip_.push_back({{b.x, b.y}, col, {0, 0}});
                    if (i + 1 < pts.size()) {
                        // Each point owns vertices 2i and 2i + 1. The segment from point 1 to
                        // point 2 becomes the triangles 2, 3, 4 and 3, 5, 4, which share the edge
                        // 3-4.
                        int k = static_cast<int>(2 * i);
                        for (int j : {k, k + 1, k + 2, k + 1, k + 3, k + 2})
                            stripIndices_.push_back(j);
                    }
                }
            }
        }
        return true;
    });
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        return a.order != b.order ? a.order < b.order : a.seq < b.seq;
    });
    for (const Item& it : items) {
        quads_.push_back(it.quad);
        // Only world quads are cut; the interface's are added later and keep their full
        // rectangles.
        cutToScreen(quads_.back(), width, height);
    }

    // The user interface, in its own order, from the layout the display draws.
    for (const auto& n : display.ui().layout().nodes()) {
        // The transform may swap the corners, so the rectangle is rebuilt from the smaller
        // coordinates and absolute differences.
        engine::Vec2 a = n.toScreen.apply(n.rectMin), b = n.toScreen.apply(n.rectMax);
        SDL_FRect r{std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y)};
        if (n.image && n.image->enabled() && n.image->color.a > 0.0f) {
            // An image without a sprite keeps a null texture, which `draw` takes as a plain filled
            // rectangle.
            SDL_Texture* t =
                n.image->sprite.empty()
                    ? nullptr
                    : rasterise(file(n.image->sprite.path), static_cast<int>(r.w), static_cast<int>(r.h));
            quads_.push_back({t, r, 0.0, bytes(n.image->color)});
        }
        if (n.joystick) {
            // The base is the largest square centred in the rectangle: 400 by 300 gives a side of
            // 300, moved in by 50.
            float side = std::min(r.w, r.h);
            SDL_FRect base{r.x + (r.w - side) / 2, r.y + (r.h - side) / 2, side, side};
            quads_.push_back(
                {rasterise(file(n.joystick->baseSprite.path), static_cast<int>(side), static_cast<int>(side)),
                 base,
                 0.0,
                 {255, 255, 255, 255}});
            // The knob's size is a fraction of the base, and it is placed at the centre whatever
            // the stick's input: side 300 at 0.5 gives 150, inset by 75.
            float knob = side * n.joystick->knobSize;
            SDL_FRect k{base.x + (side - knob) / 2, base.y + (side - knob) / 2, knob, knob};
            quads_.push_back(
                {rasterise(file(n.joystick->knobSprite.path), static_cast<int>(knob), static_cast<int>(knob)),
                 k,
                 0.0,
                 {255, 255, 255, 255}});
        }
        if (n.text && n.text->enabled() && !n.text->text.empty() && n.text->color.a > 0.0f) {
            // The font is opened at its final screen size, so the label is copied without scaling:
            // size 40 at scale 1.5 is 60 pixels.
            int pixels = static_cast<int>(std::lround(n.text->fontSize * n.toScreen.scaleX()));
            int w = 0, h = 0;
            if (SDL_Texture* t = textTexture(n.text->text, n.text->bold, std::max(pixels, 1), w, h)) {
                // Centred at the raster's own size, so a label larger than its rectangle overhangs
                // equally on opposite sides.
                SDL_FRect dst{r.x + (r.w - w) / 2, r.y + (r.h - h) / 2, static_cast<float>(w),
                              static_cast<float>(h)};
                quads_.push_back({t, dst, 0.0, bytes(n.text->color)});
                ++texts_;
            }
        }
    }
}

// Textures belong to the renderer and the renderer draws into the surface, so they are released in
// that order.
BareDraw::~BareDraw() {
    for (auto& [key, t] : textures_)
        if (t) SDL_DestroyTexture(t);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (surface_) SDL_FreeSurface(surface_);
    TTF_Quit();
}

void BareDraw::draw() {
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, background_.r, background_.g, background_.b, 255);
    SDL_RenderClear(renderer_);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    for (const Quad& q : quads_) {
        if (q.texture) {
            // The modulation is stored in the texture, and quads can share one through the cache,
            // so it is set again before each copy.
            SDL_SetTextureColorMod(q.texture, q.color.r, q.color.g, q.color.b);
            SDL_SetTextureAlphaMod(q.texture, q.color.a);
            // A null source means the whole texture, and a null centre turns the quad about the
            // middle of its destination.
            SDL_RenderCopyExF(renderer_, q.texture, q.part ? &q.src : nullptr, &q.dst, q.angle, nullptr,
                              SDL_FLIP_NONE);
        } else {
            SDL_SetRenderDrawColor(renderer_, q.color.r, q.color.g, q.color.b, q.color.a);
            SDL_RenderFillRectF(renderer_, &q.dst);
        }
    }
    // The rope sits under the ball and over the enemies; where it goes in the order does not change
    // what it costs.
    if (!strip_.empty())
        SDL_RenderGeometry(renderer_, nullptr, strip_.data(), static_cast<int>(strip_.size()),
                           stripIndices_.data(), static_cast<int>(stripIndices_.size()));
    // SDL may queue drawing commands; presenting makes it carry them out, so their cost falls
    // inside this call.
    SDL_RenderPresent(renderer_);
}
