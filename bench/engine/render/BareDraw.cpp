/*
 * Turns one moment of the engine's scene and interface into flat drawing lists and replays them
 * with SDL's software renderer. The constructor does the costly work: it walks the active objects
 * and the interface layout, rasterises each image at its final size and colour, and queues texture
 * copies, one strip of triangles and solid fills. `draw` then only walks those lists, so repeated
 * calls paint the same picture however the scene has moved on. Everything lands in `surface_`,
 * which `saveShot` writes out. Textures are listed in `owned_` as they are made, and the caches
 * and lists merely borrow them.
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
#include <cstdio>
#include <fstream>
#include <sstream>

namespace {
// Clamps before scaling, so colours outside 0 to 1 cannot wrap around in eight bits: 1.2 gives
// 255, and 0.5 gives 127.5, rounded to 128.
Uint8 byte(float v) {
    return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}
SDL_Color bytes(const engine::Color& c) {
    return {byte(c.r), byte(c.g), byte(c.b), byte(c.a)};
}
// One number per colour, red in the top byte and alpha in the lowest, so that colours can be
// compared and used in cache keys. Opaque white is 0xffffffff.
Uint32 packed(SDL_Color c) {
    return static_cast<Uint32>(c.r) << 24 | static_cast<Uint32>(c.g) << 16 | static_cast<Uint32>(c.b) << 8 |
           c.a;
}
constexpr SDL_Color kWhite{255, 255, 255, 255};
/// The screen's format: a window's screen has no alpha, and nor has the engine's off-screen surface.
constexpr Uint32 kScreenFormat = SDL_PIXELFORMAT_RGB888;

// A file that cannot be opened gives an empty string, which `backdrop` turns down because it finds
// no `<svg` in it.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

// The size an image has when loaded without a wanted size. A failed load is remembered as 0 by 0,
// so a bad file is tried once and not again for every object that uses it.
std::pair<int, int> BareDraw::naturalSize(const std::string& file) {
    if (auto it = sizes_.find(file); it != sizes_.end()) return it->second;
    std::pair<int, int> size{0, 0};
    if (SDL_Surface* s = IMG_Load(file.c_str())) {
        size = {s->w, s->h};
        SDL_FreeSurface(s);
    }
    return sizes_[file] = size;
}

// Draws the SVG straight at the wanted size, held between 1 and 4096 pixels a side, so nothing is
// scaled afterwards. Gives null when the file cannot be opened, drawn or converted; otherwise the
// caller must free the surface.
SDL_Surface* BareDraw::rasterise(const std::string& file, int w, int h, SDL_Color color) {
    w = std::clamp(w, 1, 4096);
    h = std::clamp(h, 1, 4096);
    SDL_RWops* io = SDL_RWFromFile(file.c_str(), "rb");
    if (!io) return nullptr;
    SDL_Surface* loaded = IMG_LoadSizedSVG_RW(io, w, h);
    SDL_RWclose(io);
    if (!loaded) return nullptr;
    // The loop below reads pixels as 32-bit numbers with alpha on top, so the surface is brought
    // to that layout whatever the loader returned.
    SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(loaded);
    if (!s || packed(color) == packed(kWhite)) return s;
    // The colour it is drawn in, baked in, so that its copies need no modulation.
    for (int y = 0; y < s->h; ++y) {
        // Rows are found through the pitch, which counts bytes and may be larger than four times
        // the width.
        auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < s->w; ++x) {
            Uint32 p = row[x];
            // Each channel is scaled by the tint and rounded down: 200 under a tint of 128 gives
            // 200 * 128 / 255 = 100. Alpha is scaled on its own and not multiplied into the
            // colours, as SDL's ordinary blending expects.
            Uint32 a = (p >> 24) * color.a / 255, r = (p >> 16 & 0xff) * color.r / 255,
                   g = (p >> 8 & 0xff) * color.g / 255, b = (p & 0xff) * color.b / 255;
            row[x] = a << 24 | r << 16 | g << 8 | b;
        }
    }
    return s;
}

// One texture for each file, size and colour, made on first use. A failure is cached as null too,
// and `copy` and the constructor's `add` both skip null textures.
SDL_Texture* BareDraw::texture(const std::string& file, int w, int h, SDL_Color color) {
    auto key = std::make_tuple(file, w, h, packed(color));
    if (auto it = textures_.find(key); it != textures_.end()) return it->second;
    SDL_Texture* t = nullptr;
    if (SDL_Surface* s = rasterise(file, w, h, color)) {
        t = SDL_CreateTextureFromSurface(renderer_, s);
        SDL_FreeSurface(s);
    }
    if (t) {
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        owned_.push_back(t);
    }
    return textures_[key] = t;
}

// All turns of one sprite on a single sheet, so that drawing a turned sprite is a plain copy of a
// part of it. `part` and `offset` are both indexed by turn. If the image cannot be rasterised the
// empty entry stays in the cache, and callers tell it by its empty `part`.
const BareDraw::Atlas& BareDraw::atlas(const std::string& file, int w, int h, SDL_Color color) {
    auto key = std::make_tuple(file, w, h, packed(color));
    if (auto it = atlases_.find(key); it != atlases_.end()) return it->second;
    Atlas& a = atlases_[key];
    SDL_Surface* upright = rasterise(file, w, h, color);
    if (!upright) return a;
    w = upright->w;
    h = upright->h;
    // A square as wide as the image's diagonal holds it at any angle, with two pixels spare for
    // smoothed edges. An image of 30 by 40 has a diagonal of 50 and gets cells of 52.
    const int cell = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(w * w + h * h)))) + 2;
    constexpr int kColumns = 16;
    // The number of rows is a whole division, so `kTurns` has to be a multiple of `kColumns`;
    // otherwise the last turns would fall below the sheet.
    SDL_Surface* sheet = SDL_CreateRGBSurfaceWithFormat(0, cell * kColumns, cell * (kTurns / kColumns), 32,
                                                        SDL_PIXELFORMAT_ARGB8888);
    SDL_Surface* one = SDL_CreateRGBSurfaceWithFormat(0, cell, cell, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* turner = SDL_CreateSoftwareRenderer(one);
    SDL_Texture* source = SDL_CreateTextureFromSurface(turner, upright);
    SDL_FreeSurface(upright);
    // Without blending, the turned pixels replace the cleared cell, alpha included, instead of
    // being mixed with its transparent black.
    SDL_SetTextureBlendMode(source, SDL_BLENDMODE_NONE);
    SDL_SetTextureScaleMode(source, SDL_ScaleModeLinear);
    SDL_FillRect(sheet, nullptr, 0);
    for (int t = 0; t < kTurns; ++t) {
        // Each turn made once with SDL's own smoothed rotation, then trimmed to its visible pixels.
        SDL_FillRect(one, nullptr, 0);
        SDL_Rect dst{(cell - w) / 2, (cell - h) / 2, w, h};
        SDL_RenderCopyEx(turner, source, nullptr, &dst, 360.0 * t / kTurns, nullptr, SDL_FLIP_NONE);
        // SDL may hold drawing commands back; presenting carries them out, so that the pixels are
        // in `one` before the loop below reads them.
        SDL_RenderPresent(turner);
        // The box starts inside out, so a turn with no visible pixel leaves `x1` below `x0`, which
        // is tested further down.
        int x0 = cell, y0 = cell, x1 = -1, y1 = -1;
        for (int y = 0; y < cell; ++y) {
            const auto* row =
                reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(one->pixels) + y * one->pitch);
            for (int x = 0; x < cell; ++x)
                if (row[x] >> 24) {
                    x0 = std::min(x0, x);
                    x1 = std::max(x1, x);
                    y0 = std::min(y0, y);
                    y1 = std::max(y1, y);
                }
        }
        // Turns fill the sheet row by row: with 16 columns and cells of 52, turn 18 sits in column
        // 2 of row 1, at (104, 52).
        SDL_Rect at{(t % kColumns) * cell, (t / kColumns) * cell, cell, cell};
        SDL_SetSurfaceBlendMode(one, SDL_BLENDMODE_NONE);
        SDL_BlitSurface(one, nullptr, sheet, &at);
        if (x1 < x0) {
            // A blank turn still takes its place in both lists, or every later turn would be
            // looked up one too early. Its empty size makes `add` drop it.
            a.part.push_back({0, 0, 0, 0});
            a.offset.push_back({0, 0});
        } else {
            a.part.push_back({at.x + x0, at.y + y0, x1 - x0 + 1, y1 - y0 + 1});
            // Where the trimmed part starts, measured from the sprite's centre. For an upright
            // image 30 wide in a cell of 52, the first visible column is at 11, and 11 - 26 = -15
            // puts it 15 pixels left of the centre.
            a.offset.push_back({x0 - cell / 2, y0 - cell / 2});
        }
    }
    SDL_DestroyTexture(source);
    SDL_DestroyRenderer(turner);
    SDL_FreeSurface(one);
    a.texture = SDL_CreateTextureFromSurface(renderer_, sheet);
    SDL_FreeSurface(sheet);
    if (a.texture) {
        SDL_SetTextureBlendMode(a.texture, SDL_BLENDMODE_BLEND);
        owned_.push_back(a.texture);
    }
    return a;
}

// Takes over the surface and frees it, also when the conversion fails. The texture gets the
// screen's own format and no blending, so copying it needs neither conversion nor mixing.
SDL_Texture* BareDraw::opaqueTexture(SDL_Surface* surface) {
    if (!surface) return nullptr;
    SDL_Surface* s = SDL_ConvertSurfaceFormat(surface, kScreenFormat, 0);
    SDL_FreeSurface(surface);
    if (!s) return nullptr;
    SDL_Texture* t = SDL_CreateTexture(renderer_, kScreenFormat, SDL_TEXTUREACCESS_STATIC, s->w, s->h);
    if (t) {
        SDL_UpdateTexture(t, nullptr, s->pixels, s->pitch);
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_NONE);
        owned_.push_back(t);
    }
    SDL_FreeSurface(s);
    return t;
}

// Draws only the part of a large SVG that lies under the screen, instead of rasterising the whole
// of it at its full size on screen. `dst` is the whole drawing's rectangle in screen pixels, and
// its left and top may be negative. Null means the file has no usable `<svg` tag, the rectangle is
// empty or a surface could not be made.
SDL_Texture* BareDraw::backdrop(const std::string& file, int nw, int nh, const SDL_FRect& dst) {
    // The part of the drawing under the screen, in the drawing's own units: its view box re-framed.
    std::string svg = readFile(file);
    std::size_t open = svg.find("<svg"), close = svg.find('>', open);
    if (open == std::string::npos || close == std::string::npos || dst.w <= 0 || dst.h <= 0) return nullptr;
    std::string head = svg.substr(open, close - open);
    // Line breaks and tabs become spaces so that the search for ` viewBox="`, with its leading
    // space, also finds the attribute at the start of a line.
    std::replace_if(
        head.begin(), head.end(), [](char c) { return c == '\n' || c == '\t' || c == '\r'; }, ' ');
    // Without a view box the natural size stands in for it. The 10 added below skips the ten
    // characters of ` viewBox="` to reach the first number.
    float vx = 0, vy = 0, vw = static_cast<float>(nw), vh = static_cast<float>(nh);
    if (std::size_t at = head.find(" viewBox=\""); at != std::string::npos)
        std::sscanf(head.c_str() + at + 10, "%f %f %f %f", &vx, &vy, &vw, &vh);
    // With a view box of 0 0 1000 1000 shown 2000 pixels wide and high at (-500, -200), a pixel is
    // 0.5 units. A screen of 540 by 960 then gets the view box 250 100 270 480.
    const float ux = vw / dst.w, uy = vh / dst.h; // drawing units per screen pixel
    char reframed[512];
    std::snprintf(reframed, sizeof reframed,
                  "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
                  "width=\"%d\" height=\"%d\" viewBox=\"%g %g %g %g\" preserveAspectRatio=\"none\"",
                  width_, height_, vx - dst.x * ux, vy - dst.y * uy, width_ * ux, height_ * uy);
    // The closing `>` is not part of what is replaced. The root tag's other attributes are
    // dropped, so what the drawing takes from them is lost.
    svg.replace(open, close - open, reframed);
    SDL_RWops* io = SDL_RWFromConstMem(svg.data(), static_cast<int>(svg.size()));
    SDL_Surface* view = io ? IMG_LoadSizedSVG_RW(io, width_, height_) : nullptr;
    if (io) SDL_RWclose(io);
    if (!view) return nullptr;
    SDL_Surface* screen = SDL_CreateRGBSurfaceWithFormat(0, width_, height_, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!screen) {
        SDL_FreeSurface(view);
        return nullptr;
    }
    // The view may have transparent places, so it is laid over the background colour first;
    // `opaqueTexture` can then drop the alpha without changing the picture.
    SDL_FillRect(screen, nullptr,
                 SDL_MapRGBA(screen->format, background_.r, background_.g, background_.b, 255));
    SDL_SetSurfaceBlendMode(view, SDL_BLENDMODE_BLEND);
    SDL_BlitSurface(view, nullptr, screen, nullptr);
    SDL_FreeSurface(view);
    return opaqueTexture(screen);
}

// Makes a new texture on each call, with no cache, and reports its size through `w` and `h`. The
// letters are rendered opaque and a partly transparent colour is applied as the texture's alpha
// instead. A wrap width of 0 breaks lines only where the text itself does.
SDL_Texture* BareDraw::textTexture(const std::string& text, bool bold, int pixels, SDL_Color color, int& w,
                                   int& h) {
    TTF_Font* font = TTF_OpenFont((bold ? boldFont_ : regularFont_).c_str(), pixels);
    if (!font) return nullptr;
    SDL_Surface* s =
        TTF_RenderUTF8_Blended_Wrapped(font, text.c_str(), SDL_Color{color.r, color.g, color.b, 255}, 0);
    TTF_CloseFont(font);
    if (!s) return nullptr;
    SDL_Texture* t = SDL_CreateTextureFromSurface(renderer_, s);
    w = s->w;
    h = s->h;
    SDL_FreeSurface(s);
    if (!t) return nullptr;
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    if (color.a < 255) SDL_SetTextureAlphaMod(t, color.a);
    owned_.push_back(t);
    return t;
}

// Queues a whole texture at its own size, so the copy is never stretched. The order of the calls
// is the order of painting.
void BareDraw::copy(SDL_Texture* t, int x, int y) {
    if (!t) return;
    int w = 0, h = 0;
    SDL_QueryTexture(t, nullptr, nullptr, &w, &h);
    copies_.push_back({t, {0, 0, w, h}, {x, y, w, h}});
}

BareDraw::BareDraw(engine::Engine& engine, engine::Display& display, int width, int height)
    : width_(width), height_(height) {
    TTF_Init();
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, kScreenFormat);
    renderer_ = SDL_CreateSoftwareRenderer(surface_);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);

    engine::Camera* cam = engine::Camera::main(engine);
    // Without a camera the defaults apply: the engine's default colour, a view centred on the
    // origin and a half height of 5 units.
    background_ = bytes(cam ? cam->backgroundColor : engine::Color{});
    background_.a = 255;
    engine::Vec3 cp = cam ? cam->gameObject().position() : engine::Vec3{};
    // Pixels per world unit. The orthographic size is half the visible height, so 5 on a screen
    // 960 high gives 960 / 10 = 96.
    float ppu = static_cast<float>(height) / (2.0f * (cam ? cam->orthographicSize : 5.0f));
    // World y grows upwards and screen y downwards, hence the minus. On 540 by 960 at 96 pixels a
    // unit with the camera at the origin, (1, 1) lands on (366, 384).
    auto toScreen = [&](engine::Vec2 p) {
        return engine::Vec2{width * 0.5f + (p.x - cp.x) * ppu, height * 0.5f - (p.y - cp.y) * ppu};
    };
    auto file = [&](const std::string& path) {
        auto f = engine.assets().resolve(path);
        return f ? f->string() : std::string();
    };
    regularFont_ = file(engine::FontCache::kRegular);
    boldFont_ = file(engine::FontCache::kBold);
    // Tests with half the diagonal, so the answer holds for any rotation. An image of 30 by 40
    // reaches 25 pixels and is kept until its centre is more than 25 outside an edge.
    auto onScreen = [&](engine::Vec2 c, float w, float h) {
        float reach = 0.5f * std::sqrt(w * w + h * h);
        return c.x + reach >= 0 && c.y + reach >= 0 && c.x - reach <= width && c.y - reach <= height;
    };
    const float margin = engine::Renderer::kClipMargin;
    auto reachesFarOff = [&](const SDL_FRect& r) {
        return r.x < -margin || r.y < -margin || r.x + r.w > width + margin || r.y + r.h > height + margin;
    };

    // The world, in the engine's drawing order (sorting order, then hierarchy order).
    struct Item {
        int order;
        int seq;
        Copy copy;
    };
    std::vector<Item> items;
    int seq = 0;
    // Drops what would paint nothing. `seq` grows with each item kept, so objects of equal sorting
    // order stay in the order they were visited.
    auto add = [&](int order, SDL_Texture* t, SDL_Rect src, SDL_Rect dst) {
        if (t && src.w > 0 && src.h > 0) items.push_back({order, seq++, {t, src, dst}});
    };
    engine.forEachActive([&](engine::GameObject& go) {
        for (const auto& c : go.components()) {
            if (!c->enabled()) continue;
            if (auto* s = dynamic_cast<engine::SpriteRenderer*>(c.get())) {
                std::string f = file(s->sprite.path);
                auto [nw, nh] = naturalSize(f);
                engine::Vec3 scale = go.lossyScale();
                // 100 image pixels make one world unit at scale 1. At 96 screen pixels a unit, an
                // image 64 wide comes to 61.44 pixels and is rasterised at 61.
                float w = nw / 100.0f * std::fabs(scale.x) * ppu, h = nh / 100.0f * std::fabs(scale.y) * ppu;
                engine::Vec2 centre = toScreen(go.position().xy());
                if (f.empty() || s->color.a <= 0.0f || !onScreen(centre, w, h)) continue;
                // The sign flips because SDL turns clockwise on a screen whose y points down. The
                // result is brought into 0 to 360: a rotation of 90 becomes -90 and then 270.
                double angle = std::fmod(-go.rotation(), 360.0);
                if (angle < 0) angle += 360.0;
                SDL_FRect dst{centre.x - w / 2, centre.y - h / 2, w, h};
                if (angle == 0.0 && reachesFarOff(dst)) {
                    // The arena's backdrop: what of it is under the screen, made ahead as one opaque image.
                    if (SDL_Texture* t = backdrop(f, nw, nh, dst)) {
                        // Remembered so that `draw` can leave out the clear. Being opaque and as
                        // large as the screen, this copy hides everything sorted before it.
                        backdrop_ = t;
                        add(s->sortingOrder, t, {0, 0, width, height}, {0, 0, width, height});
                    }
                    continue;
                }
                const Atlas& a = atlas(f, static_cast<int>(std::lround(w)), static_cast<int>(std::lround(h)),
                                       bytes(s->color));
                if (a.part.empty()) continue;
                // Takes the nearest prepared turn. An angle just under 360 can round up to
                // `kTurns`, and the remainder brings that back to turn 0.
                int turn = static_cast<int>(std::lround(angle * kTurns / 360.0)) % kTurns;
                const SDL_Rect& part = a.part[static_cast<std::size_t>(turn)];
                const SDL_Point& off = a.offset[static_cast<std::size_t>(turn)];
                add(s->sortingOrder, a.texture, part,
                    {static_cast<int>(std::lround(centre.x)) + off.x,
                     static_cast<int>(std::lround(centre.y)) + off.y, part.w, part.h});
            } else if (auto* p = dynamic_cast<engine::ParticleSystem*>(c.get())) {
                const std::string f = file(p->sprite.path);
                for (const auto& q : p->particles()) {
                    // Each particle at its size and colour along its life, as the engine shows it, from a
                    // raster made at that size in that colour; the ones too small or faded to show are not
                    // drawn.
                    float k = std::clamp(q.age / std::max(p->lifetime, 1e-4f), 0.0f, 1.0f);
                    float size = (p->startSize + (p->endSize - p->startSize) * k) * ppu;
                    const engine::Color &a = p->startColor, &b = p->endColor;
                    engine::Color colour{a.r + (b.r - a.r) * k, a.g + (b.g - a.g) * k, a.b + (b.b - a.b) * k,
                                         a.a + (b.a - a.a) * k};
                    const int side = static_cast<int>(std::lround(size));
                    if (side < 1 || colour.a <= 0.0f) continue;
                    SDL_Texture* t = texture(f, side, side, bytes(colour));
                    engine::Vec2 centre = toScreen(q.position);
                    add(p->sortingOrder, t, {0, 0, side, side},
                        {static_cast<int>(std::lround(centre.x - size / 2)),
                         static_cast<int>(std::lround(centre.y - size / 2)), side, side});
                }
            } else if (auto* line = dynamic_cast<engine::LineRenderer*>(c.get())) {
                const auto& pts = line->positions();
                SDL_Color col = bytes(line->startColor);
                for (std::size_t i = 0; i < pts.size(); ++i) {
                    // The direction at a point runs from its previous to its next neighbour, and
                    // an end point stands in for the neighbour it lacks. The two vertices lie half
                    // a width to either side of it, so neighbouring segments share their corners
                    // and bends leave no gap.
                    engine::Vec2 next = pts[std::min(i + 1, pts.size() - 1)].xy();
                    engine::Vec2 prev = pts[i > 0 ? i - 1 : 0].xy();
                    engine::Vec2 dir = (next - prev).normalized();
                    engine::Vec2 n{-dir.y * line->startWidth * 0.5f, dir.x * line->startWidth * 0.5f};
                    engine::Vec2 a = toScreen(pts[i].xy() + n), b = toScreen(pts[i].xy() - n);
                    strip_.push_back({{a.x, a.y}, col, {0, 0}});
                    strip_.push_back({{b.x, b.y}, col, {0, 0}});
                    if (i + 1 < pts.size()) {
                        int k = static_cast<int>(2 * i);
                        for (int j : {k, k + 1, k + 2, k + 1, k + 3, k + 2})
                            stripIndices_.push_back(j);
                    }
                }
            }
        }
        return true;
    });
    // World items are sorted before anything of the interface is queued, so that the interface
    // always ends up on top.
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        return a.order != b.order ? a.order < b.order : a.seq < b.seq;
    });
    for (const Item& it : items)
        copies_.push_back(it.copy);
    // The rope sits under the ball and over the enemies; where it goes among the world's copies does
    // not change what it costs.
    stripAt_ = copies_.size();

    // The user interface, in its own order, from the layout the display draws.
    auto whole = [](float v) { return static_cast<int>(std::lround(v)); };
    for (const auto& n : display.ui().layout().nodes()) {
        engine::Vec2 a = n.toScreen.apply(n.rectMin), b = n.toScreen.apply(n.rectMax);
        // The transform can swap the corners, for instance where y is turned over, so the
        // rectangle is rebuilt from the smaller coordinates and the absolute distances.
        SDL_FRect r{std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y)};
        if (n.image && n.image->enabled() && n.image->color.a > 0.0f) {
            if (n.image->sprite.empty())
                fills_.push_back({copies_.size(),
                                  {whole(r.x), whole(r.y), whole(r.w), whole(r.h)},
                                  bytes(n.image->color)});
            else
                copy(texture(file(n.image->sprite.path), whole(r.w), whole(r.h), bytes(n.image->color)),
                     whole(r.x), whole(r.y));
        }
        if (n.joystick) {
            // The joystick is the largest centred square that fits its node, with the knob at rest
            // in the middle. A side of 200 and a knob size of 0.4 give a knob of 80, placed 60
            // pixels in.
            int side = whole(std::min(r.w, r.h));
            int x = whole(r.x + (r.w - side) / 2), y = whole(r.y + (r.h - side) / 2);
            copy(texture(file(n.joystick->baseSprite.path), side, side, kWhite), x, y);
            int knob = whole(side * n.joystick->knobSize);
            copy(texture(file(n.joystick->knobSprite.path), knob, knob, kWhite), x + (side - knob) / 2,
                 y + (side - knob) / 2);
        }
        if (n.text && n.text->enabled() && !n.text->text.empty() && n.text->color.a > 0.0f) {
            int pixels = static_cast<int>(std::lround(n.text->fontSize * n.toScreen.scaleX()));
            int w = 0, h = 0;
            if (SDL_Texture* t = textTexture(n.text->text, n.text->bold, std::max(pixels, 1),
                                             bytes(n.text->color), w, h)) {
                // Centred on the node. Text larger than its node gives a negative offset and
                // spills over equally on both sides.
                copy(t, whole(r.x + (r.w - w) / 2), whole(r.y + (r.h - h) / 2));
                ++texts_;
            }
        }
    }

    // The copy floor's full-screen image: the backdrop's, or one of the background colour.
    floor_ = backdrop_;
    if (!floor_) {
        SDL_Surface* plain = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
        SDL_FillRect(plain, nullptr,
                     SDL_MapRGBA(plain->format, background_.r, background_.g, background_.b, 255));
        floor_ = opaqueTexture(plain);
    }
}

// The order matters: destroying a renderer also destroys its textures, so they go first, and the
// surface goes after the renderer that draws into it.
BareDraw::~BareDraw() {
    for (SDL_Texture* t : owned_)
        SDL_DestroyTexture(t);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (surface_) SDL_FreeSurface(surface_);
    TTF_Quit();
}

void BareDraw::draw() {
    // With the backdrop, its opaque copy covers the screen: nothing to clear.
    if (!backdrop_) {
        SDL_SetRenderDrawColor(renderer_, background_.r, background_.g, background_.b, 255);
        SDL_RenderClear(renderer_);
    }
    std::size_t fill = 0;
    // Runs one past the last copy, so that a strip or fills queued after every copy are still
    // painted. At each index the strip comes first, then the fills, then the copy.
    for (std::size_t i = 0; i <= copies_.size(); ++i) {
        if (i == stripAt_ && !strip_.empty())
            SDL_RenderGeometry(renderer_, nullptr, strip_.data(), static_cast<int>(strip_.size()),
                               stripIndices_.data(), static_cast<int>(stripIndices_.size()));
        // `copies_` only grew while fills were queued, so their `before` values never decrease and
        // a single cursor is enough. A fill queued after 12 copies has 12 here and is painted just
        // ahead of `copies_[12]`.
        for (; fill < fills_.size() && fills_[fill].before == i; ++fill) {
            const Fill& f = fills_[fill];
            // An opaque fill looks the same without blending, which spares reading back the pixels
            // under it.
            SDL_SetRenderDrawBlendMode(renderer_,
                                       f.color.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
            SDL_SetRenderDrawColor(renderer_, f.color.r, f.color.g, f.color.b, f.color.a);
            SDL_RenderFillRect(renderer_, &f.rect);
        }
        if (i < copies_.size())
            SDL_RenderCopy(renderer_, copies_[i].texture, &copies_[i].src, &copies_[i].dst);
    }
    SDL_RenderPresent(renderer_);
}

// Paints one clear and one opaque image over the whole screen and none of the queued lists. The
// null rectangles stand for the whole texture and the whole target.
void BareDraw::drawFloor() {
    SDL_SetRenderDrawColor(renderer_, background_.r, background_.g, background_.b, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, floor_, nullptr, nullptr);
    SDL_RenderPresent(renderer_);
}

// Saves what the last `draw` or `drawFloor` left in the surface; true means the file was written.
bool BareDraw::saveShot(const std::string& path) const {
    return IMG_SavePNG(surface_, path.c_str()) == 0;
}
