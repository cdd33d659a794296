/*
 * Turns a scene and a laid-out interface into SDL draw calls, once per call of draw. The world
 * pass walks the object tree with collect, which gathers enabled components and their world
 * matrices into a list, then sorts it and hands each item to its own draw method; the interface
 * pass follows, node by node in the order given. All geometry goes through one shared vertex and
 * index list, with batchTexture_ naming the texture it belongs to, and flush sends it off. Code
 * that changes that texture or fills the list directly must first have flushed what is pending.
 */
#include "platform/Renderer.h"

#include "platform/Assets.h"
#include "platform/Button.h"
#include "platform/Camera.h"
#include "platform/Canvas.h"
#include "platform/Engine.h"
#include "platform/Image.h"
#include "platform/Joystick.h"
#include "platform/LineRenderer.h"
#include "platform/ParticleSystem.h"
#include "platform/SpriteRenderer.h"
#include "platform/Text.h"
#include "platform/TextTexture.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

SDL_Color bytes(Color c) {
    return {Color::toByte(c.r), Color::toByte(c.g), Color::toByte(c.b), Color::toByte(c.a)};
}

// t is not clamped here: drawLine derives it within 0 to 1 and drawParticles clamps it. From alpha
// 1 to alpha 0, t = 0.25 gives 0.75.
Color lerp(Color a, Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

SDL_Vertex vertex(Vec2 p, SDL_Color c, float u, float v) {
    return {{p.x, p.y}, c, {u, v}};
}

constexpr Color kDefaultBackground{0.1f, 0.1f, 0.1f, 1.0f};

} // namespace

// alive_ is a token that lives as long as this renderer, and cached label textures refer to it to
// tell whose they are. The font lookup reads assets_ when it is called, so it finds nothing until
// draw has set that pointer.
Renderer::Renderer(SDL_Renderer* renderer)
    : r_(renderer), alive_(std::make_shared<int>(0)), sprites_(renderer),
      // The fonts are assets like the sprites: looked up in the roots of the engine being drawn.
      fonts_([this](std::string_view path) {
          return assets_ ? assets_->resolve(path) : std::optional<std::filesystem::path>();
      }) {}

Renderer::~Renderer() = default;

void Renderer::draw(Engine& engine, const UiLayout& ui, int width, int height) {
    // Set before any drawing, because the sprite and font lookups below go through this pointer.
    assets_ = &engine.assets();
    width_ = width;
    height_ = height;
    drawCalls_ = 0;
    SDL_RenderSetClipRect(r_, nullptr);

    // The camera: the view is 2 * orthographicSize world units high, centred on the camera, y up.
    Camera* cam = Camera::main(engine);
    Color bg = cam ? cam->backgroundColor : kDefaultBackground;
    SDL_Color b = bytes(bg);
    SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_NONE);
    // The clear is opaque whatever alpha the camera's colour has.
    SDL_SetRenderDrawColor(r_, b.r, b.g, b.b, 255);
    SDL_RenderClear(r_);
    SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);
    Vec3 cp = cam ? cam->gameObject().position() : Vec3{};
    // The floor of 0.001 keeps the division below finite for a zero or negative size. Without a
    // camera the view is 10 units high around the origin.
    float size = cam ? std::max(1e-3f, cam->orthographicSize) : 5.0f;
    float ppu = height / (2.0f * size);
    // Scales, flips y and shifts the camera to the middle of the target. At 1080 x 1920 with size
    // 5, ppu is 1920 / 10 = 192, and with the camera at the origin world (1, 1) lands on (540 +
    // 192, 960 - 192) = (732, 768).
    toScreen_ = {ppu, 0, 0, -ppu, width * 0.5f - cp.x * ppu, height * 0.5f + cp.y * ppu};

    items_.clear();
    seq_ = 0;
    Affine2 identity;
    // Scene roots are numbered before kept roots, so at equal order the kept objects draw on top.
    for (const auto* roots : {&engine.sceneRoots(), &engine.keptRoots()})
        for (std::size_t i = 0; i < roots->size(); ++i)
            collect(*(*roots)[i], identity);
    // std::sort is not stable, so seq settles ties; without it, sprites of equal order could swap
    // places from frame to frame.
    std::sort(items_.begin(), items_.end(), [](const Item& x, const Item& y) {
        return x.order != y.order ? x.order < y.order : x.seq < y.seq;
    });
    for (const Item& it : items_) {
        switch (it.kind) {
        case Kind::Sprite:
            drawSprite(*static_cast<SpriteRenderer*>(it.component), it.world);
            break;
        case Kind::Line:
            // Lines and particles overwrite batchTexture_, and drawLine counts its indices from
            // zero, so pending sprites have to go out first.
            flush();
            drawLine(*static_cast<LineRenderer*>(it.component));
            break;
        case Kind::Particles:
            flush();
            drawParticles(*static_cast<ParticleSystem*>(it.component));
            break;
        }
    }
    // The last sprites must be sent before a clip rectangle could cut them and before the
    // interface is drawn over them.
    flush();

    bool clipped = false;
    SDL_Rect clip{0, 0, 0, 0};
    for (const auto& n : ui.nodes()) {
        if (n.clipped) {
            SDL_Rect want{static_cast<int>(std::floor(n.clipX0)), static_cast<int>(std::floor(n.clipY0)),
                          static_cast<int>(std::ceil(n.clipX1 - n.clipX0)),
                          static_cast<int>(std::ceil(n.clipY1 - n.clipY0))};
            // SDL is told only when the rectangle differs from the one in force. A change cannot
            // affect earlier nodes, because interface quads are flushed as soon as they are made.
            if (!clipped || want.x != clip.x || want.y != clip.y || want.w != clip.w || want.h != clip.h) {
                clip = want;
                clipped = true;
                SDL_RenderSetClipRect(r_, &clip);
            }
        } else if (clipped) {
            clipped = false;
            SDL_RenderSetClipRect(r_, nullptr);
        }
        drawNode(n);
    }
    SDL_RenderSetClipRect(r_, nullptr);
    // Comes last, when no pending vertices use a texture from the cache any more.
    sprites_.endFrame();
}

// Visits parents before children, which is what makes seq_ follow the hierarchy. An inactive
// object ends the walk for its whole subtree, and so does an enabled canvas; below a disabled
// canvas the walk goes on, and what it finds is drawn as part of the world.
void Renderer::collect(GameObject& go, const Affine2& parent) {
    if (!go.activeSelf()) return;
    for (const auto& c : go.components())
        if (&c->type() == &Canvas::staticType() && c->enabled()) return; // drawn with the user interface
    Vec3 lp = go.localPosition();
    Vec3 ls = go.localScale();
    // Takes a local point through the object's own transform first and then through its
    // ancestors'. Only x and y enter: z has no influence on the drawing order.
    Affine2 world = parent.then(Affine2::fromTransform({lp.x, lp.y}, go.localRotation(), {ls.x, ls.y}));
    for (const auto& c : go.components()) {
        if (!c->enabled()) continue;
        // Types are compared by the address of their descriptor, and that exact match is what
        // makes the static casts below valid.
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
    }
    for (std::size_t i = 0; i < go.children().size(); ++i)
        collect(*go.children()[i], world);
}

// Both lists are emptied together, since the indices are positions in vertices_.
void Renderer::flush() {
    if (vertices_.empty()) return;
    SDL_RenderGeometry(r_, batchTexture_, vertices_.data(), static_cast<int>(vertices_.size()),
                       indices_.data(), static_cast<int>(indices_.size()));
    ++drawCalls_;
    vertices_.clear();
    indices_.clear();
}

// With batch set, the quad waits for more of the same texture; otherwise it goes out at once and
// alone. Sprites with textures A, A, B end up in two calls, while A, B, A takes three.
void Renderer::quad(SDL_Texture* texture, const Vec2 (&p)[4], Color color, bool batch) {
    if (color.a <= 0.0f) return;
    // Has to precede the assignment: flush draws the pending vertices with the old batchTexture_.
    if (!batch || texture != batchTexture_) flush();
    batchTexture_ = texture;
    SDL_Color c = bytes(color);
    int base = static_cast<int>(vertices_.size());
    vertices_.push_back(vertex(p[0], c, 0, 0));
    vertices_.push_back(vertex(p[1], c, 1, 0));
    vertices_.push_back(vertex(p[2], c, 1, 1));
    vertices_.push_back(vertex(p[3], c, 0, 1));
    // Two triangles share the diagonal from corner 0 to corner 2. With two quads already pending,
    // base is 8 and the indices are 8, 9, 10, 8, 10, 11.
    for (int i : {0, 1, 2, 0, 2, 3})
        indices_.push_back(base + i);
    if (!batch) flush();
}

void Renderer::drawSprite(SpriteRenderer& s, const Affine2& world) {
    SpriteSource* src = sprites_.source(s.spriteSlot, s.sprite.path, *assets_);
    if (!src || src->missing || s.color.a <= 0.0f) return;
    Affine2 m = toScreen_.then(world);
    // A world unit is 100 source pixels, so a sprite 300 pixels wide spans 3 units and hw is 1.5.
    float hw = src->width / 200.0f, hh = src->height / 200.0f;
    float pw = 2 * hw * m.scaleX(), ph = 2 * hh * m.scaleY();
    // Off-screen sprites cost nothing but this test.
    Vec2 centre = m.apply({0, 0});
    // Half the diagonal is the radius of a circle that holds the quad at any rotation. A sprite of
    // 60 x 80 screen pixels has reach 50 and is dropped once centre.x falls below -50.
    float reach = 0.5f * std::sqrt(pw * pw + ph * ph);
    if (centre.x + reach < 0 || centre.y + reach < 0 || centre.x - reach > width_ ||
        centre.y - reach > height_)
        return;
    const SpriteSource::Raster* r = sprites_.raster(*src, pw, ph);
    if (!r) return;
    // A flip swaps the corner positions while the texture coordinates stay put, which mirrors the
    // picture about the object's origin. World y points up, so the top edge is +hh.
    float l = s.flipX ? hw : -hw, rt = -l;
    float t = s.flipY ? -hh : hh, bt = -t;
    Vec2 corners[4] = {m.apply({l, t}), m.apply({rt, t}), m.apply({rt, bt}), m.apply({l, bt})};
    quad(r->texture, corners, s.color, true);
}

// Builds a strip with two vertices per point, one on either side. The points are taken as world
// coordinates; the object's own transform is not applied.
void Renderer::drawLine(LineRenderer& line) {
    const auto& pts = line.positions();
    std::size_t n = pts.size();
    if (n < 2) return;
    lengths_.assign(n, 0.0f);
    for (std::size_t i = 1; i < n; ++i)
        lengths_[i] = lengths_[i - 1] + Vec2::distance(pts[i].xy(), pts[i - 1].xy());
    float total = lengths_.back();
    batchTexture_ = nullptr;
    for (std::size_t i = 0; i < n; ++i) {
        // Width and colour follow the distance travelled, not the point number: for points at 0, 1
        // and 4 along a line the middle one gets t = 0.25. If all points coincide, the point
        // number is used to avoid dividing by zero.
        float t = total > 1e-6f ? lengths_[i] / total : static_cast<float>(i) / static_cast<float>(n - 1);
        // At either end the missing neighbour is the point itself, so dir is then the direction of
        // the one segment there.
        Vec2 prev = pts[i > 0 ? i - 1 : i].xy(), next = pts[i + 1 < n ? i + 1 : i].xy();
        Vec2 dir = (next - prev).normalized();
        // A zero direction would give a zero normal and pinch the strip to nothing, for instance
        // where the line doubles back onto the same point.
        if (dir == Vec2{}) dir = {1, 0};
        Vec2 normal{-dir.y, dir.x};
        // Mitre: keep the strip's width across a bend, within reason at sharp corners.
        float mitre = 1.0f;
        if (i > 0 && i + 1 < n) {
            Vec2 seg = (pts[i].xy() - prev).normalized();
            // The cosine of the angle between this point's normal and the incoming segment's. A
            // right-angle bend with equal sides gives 0.707 and a mitre of 1.414; from 0.34 down
            // the factor stays at 3, so a sharp corner cannot shoot far out.
            float d = std::fabs(normal.dot(Vec2{-seg.y, seg.x}));
            mitre = d > 0.34f ? 1.0f / d : 3.0f;
        }
        float half = 0.5f * (line.startWidth + (line.endWidth - line.startWidth) * t) * mitre;
        SDL_Color c = bytes(lerp(line.startColor, line.endColor, t));
        Vec2 p = pts[i].xy();
        vertices_.push_back(vertex(worldToScreen(p + normal * half), c, 0, 0));
        vertices_.push_back(vertex(worldToScreen(p - normal * half), c, 0, 0));
        if (i + 1 < n) {
            // Point i owns vertices 2i and 2i + 1; for i = 1 the triangles are 2, 3, 4 and 3, 5,
            // 4. This counts on vertices_ being empty on entry.
            int k = static_cast<int>(2 * i);
            for (int j : {k, k + 1, k + 2, k + 1, k + 3, k + 2})
                indices_.push_back(j);
        }
    }
    flush();
}

void Renderer::drawParticles(ParticleSystem& ps) {
    if (ps.particles().empty()) return;
    SpriteSource* src = sprites_.source(ps.spriteSlot, ps.sprite.path, *assets_);
    if (!src || src->missing) return;
    float ppu = toScreen_.a;
    // One raster at the largest size serves every particle, which lets the whole system go out in
    // a single call.
    float biggest = std::max(ps.startSize, ps.endSize) * ppu;
    const SpriteSource::Raster* r = sprites_.raster(*src, biggest, biggest);
    if (!r) return;
    batchTexture_ = r->texture;
    float life = ps.lifetime > 1e-4f ? ps.lifetime : 1e-4f;
    for (const auto& p : ps.particles()) {
        float t = std::clamp(p.age / life, 0.0f, 1.0f);
        // Half the side in screen pixels. Shrinking from size 1 to 0 at 192 pixels per unit, a
        // particle at t = 0.5 gets 0.5 * 0.5 * 192 = 48.
        float half = 0.5f * (ps.startSize + (ps.endSize - ps.startSize) * t) * ppu;
        Color col = lerp(ps.startColor, ps.endColor, t);
        if (half <= 0.05f || col.a <= 0.0f) continue;
        Vec2 c = worldToScreen(p.position);
        SDL_Color sc = bytes(col);
        int base = static_cast<int>(vertices_.size());
        vertices_.push_back(vertex({c.x - half, c.y - half}, sc, 0, 0));
        vertices_.push_back(vertex({c.x + half, c.y - half}, sc, 1, 0));
        vertices_.push_back(vertex({c.x + half, c.y + half}, sc, 1, 1));
        vertices_.push_back(vertex({c.x - half, c.y + half}, sc, 0, 1));
        for (int i : {0, 1, 2, 0, 2, 3})
            indices_.push_back(base + i);
    }
    flush();
}

void Renderer::drawNode(const UiLayout::Node& n) {
    // A button that is not interactable shows its disabled tint even while pressed. The tint
    // reaches the image only, not the label.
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
    if (color.a <= 0.0f) return;
    Vec2 lo = n.rectMin, hi = n.rectMax;
    const Affine2& m = n.toScreen;
    if (img.sprite.empty()) {
        Vec2 corners[4] = {m.apply({lo.x, hi.y}), m.apply(hi), m.apply({hi.x, lo.y}), m.apply(lo)};
        quad(nullptr, corners, color);
        return;
    }
    SpriteSource* src = sprites_.source(img.spriteSlot, img.sprite.path, *assets_);
    if (!src || src->missing) return;
    if (img.preserveAspect && src->width > 0 && src->height > 0) {
        Vec2 span = hi - lo, mid = (lo + hi) * 0.5f;
        // The smaller ratio fits the whole picture inside. A 200 x 100 source in a 300 x 300
        // rectangle gets k = min(1.5, 3) = 1.5 and becomes 300 x 150, centred.
        float k = std::min(span.x / src->width, span.y / src->height);
        Vec2 half{0.5f * src->width * k, 0.5f * src->height * k};
        lo = mid - half;
        hi = mid + half;
    }
    const SpriteSource::Raster* r =
        sprites_.raster(*src, (hi.x - lo.x) * m.scaleX(), (hi.y - lo.y) * m.scaleY());
    if (!r) return;
    Vec2 corners[4] = {m.apply({lo.x, hi.y}), m.apply(hi), m.apply({hi.x, lo.y}), m.apply(lo)};
    quad(r->texture, corners, color);
}

void Renderer::drawJoystick(const UiLayout::Node& n) {
    Joystick& j = *n.joystick;
    const Affine2& m = n.toScreen;
    // Unlike images and texts, a disabled joystick is still drawn, only dimmed.
    Color look = j.enabled() ? Color{} : Color{0.6f, 0.6f, 0.6f, 0.45f};
    Vec2 lo = n.rectMin, hi = n.rectMax;
    Vec2 centre = (lo + hi) * 0.5f;
    float radius = 0.5f * std::min(hi.x - lo.x, hi.y - lo.y);
    auto drawSquare = [&](SpriteSlot& slot, const SpriteRef& ref, Vec2 c, float half) {
        SpriteSource* src = sprites_.source(slot, ref.path, *assets_);
        if (!src || src->missing) return;
        const SpriteSource::Raster* r = sprites_.raster(*src, 2 * half * m.scaleX(), 2 * half * m.scaleY());
        if (!r) return;
        Vec2 corners[4] = {m.apply({c.x - half, c.y + half}), m.apply({c.x + half, c.y + half}),
                           m.apply({c.x + half, c.y - half}), m.apply({c.x - half, c.y - half})};
        quad(r->texture, corners, look);
    };
    drawSquare(j.baseSlot, j.baseSprite, centre, radius);
    // With radius 100, handleRange 0.5 and an offset of (1, 0), the knob's centre moves 50
    // reference pixels to the right.
    Vec2 knob = centre + j.knobOffset() * (radius * j.handleRange);
    drawSquare(j.knobSlot, j.knobSprite, knob, radius * j.knobSize);
}

void Renderer::drawText(const UiLayout::Node& n) {
    Text& text = *n.text;
    if (text.text.empty() || text.color.a <= 0.0f || text.fontSize <= 0) return;
    const Affine2& m = n.toScreen;
    int align = text.alignment == "left" ? 0 : text.alignment == "right" ? 2 : 1;
    float want = static_cast<float>(text.fontSize) * m.scaleY();
    if (want < 1.0f) return;
    auto& cache = text.cache.texture;
    // A texture belongs to the SDL renderer that made it, hence the token check. The size may be
    // off by a quarter before the text is rendered again, so a gently scaling label keeps its
    // texture: for want = 20, cached sizes from 16 to 25 pass.
    bool reuse = cache && !cache->renderer.expired() && cache->renderer.lock() == alive_ &&
                 cache->text == text.text && cache->bold == text.bold && cache->align == align &&
                 cache->pixels >= want * 0.8f && cache->pixels <= want * 1.25f;
    if (!reuse) {
        int pixels = static_cast<int>(std::lround(want));
        TTF_Font* font = fonts_.get(text.bold, pixels);
        if (!font) return;
        // The alignment is a setting of the font object, so it is set anew before each rendering.
        TTF_SetFontWrappedAlign(font, align == 0   ? TTF_WRAPPED_ALIGN_LEFT
                                      : align == 2 ? TTF_WRAPPED_ALIGN_RIGHT
                                                   : TTF_WRAPPED_ALIGN_CENTER);
        // Rendered white and tinted when drawn, so a colour change costs nothing.
        SDL_Surface* s =
            TTF_RenderUTF8_Blended_Wrapped(font, text.text.c_str(), SDL_Color{255, 255, 255, 255}, 0);
        if (!s) return;
        auto made = std::make_shared<TextTexture>();
        made->texture = SDL_CreateTextureFromSurface(r_, s);
        made->w = s->w;
        made->h = s->h;
        SDL_FreeSurface(s);
        if (!made->texture) return;
        SDL_SetTextureBlendMode(made->texture, SDL_BLENDMODE_BLEND);
        made->text = text.text;
        made->pixels = pixels;
        made->bold = text.bold;
        made->align = align;
        made->renderer = alive_;
        cache = std::move(made);
    }
    // The texture's size in the label's own reference pixels.
    float k = static_cast<float>(text.fontSize) / static_cast<float>(cache->pixels);
    // A label of font size 40 rendered at 20 pixels has k = 2, so a texture of 100 x 24 covers 200
    // x 48 reference pixels.
    float w = cache->w * k, h = cache->h * k;
    Vec2 lo = n.rectMin, hi = n.rectMax;
    float x0 = align == 0 ? lo.x : align == 2 ? hi.x - w : 0.5f * (lo.x + hi.x) - 0.5f * w;
    float y1 = 0.5f * (lo.y + hi.y) + 0.5f * h;
    Vec2 corners[4] = {m.apply({x0, y1}), m.apply({x0 + w, y1}), m.apply({x0 + w, y1 - h}),
                       m.apply({x0, y1 - h})};
    quad(cache->texture, corners, text.color);
}

} // namespace engine
