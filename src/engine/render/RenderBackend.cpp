#include "engine/render/RenderBackend.h"

#include "engine/core/Log.h"
#include "engine/scene/Assets.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace engine {

namespace {

SDL_Vertex vertex(Vec2 p, SDL_Color c, float u, float v) {
    return {{p.x, p.y}, c, {u, v}};
}

/// The whole texels of a `tw` x `th` texture drawn on the quad `p` (corners clockwise from the
/// texture's top left) that lie under a `sw` x `sh` screen, and the smaller quad they make; false when
/// none do. Cutting along texel edges keeps every texel where it was: SDL's software renderer takes
/// only whole texels at a triangle's corners, and a copy only whole texels at all.
bool cutToScreen(const Vec2 (&p)[4], int tw, int th, float sw, float sh, SDL_Rect& texels, Vec2 (&cut)[4]) {
    Vec2 u = p[1] - p[0], v = p[3] - p[0];
    float det = u.x * v.y - u.y * v.x;
    if (tw <= 0 || th <= 0 || std::fabs(det) < 1e-6f) return false;
    float s0 = std::numeric_limits<float>::max(), s1 = -s0, t0 = s0, t1 = -s0;
    for (Vec2 corner : {Vec2{0, 0}, Vec2{sw, 0}, Vec2{sw, sh}, Vec2{0, sh}}) {
        // Where the screen's corner falls in the texture, in texels: d = s u + t v on the quad.
        Vec2 d = corner - p[0];
        float s = (d.x * v.y - d.y * v.x) / det * static_cast<float>(tw);
        float t = (u.x * d.y - u.y * d.x) / det * static_cast<float>(th);
        s0 = std::min(s0, s);
        s1 = std::max(s1, s);
        t0 = std::min(t0, t);
        t1 = std::max(t1, t);
    }
    int x0 = static_cast<int>(std::clamp(std::floor(s0), 0.0f, static_cast<float>(tw)));
    int x1 = static_cast<int>(std::clamp(std::ceil(s1), 0.0f, static_cast<float>(tw)));
    int y0 = static_cast<int>(std::clamp(std::floor(t0), 0.0f, static_cast<float>(th)));
    int y1 = static_cast<int>(std::clamp(std::ceil(t1), 0.0f, static_cast<float>(th)));
    if (x0 >= x1 || y0 >= y1) return false;
    auto at = [&](int s, int t) {
        return p[0] + u * (static_cast<float>(s) / static_cast<float>(tw)) +
               v * (static_cast<float>(t) / static_cast<float>(th));
    };
    texels = {x0, y0, x1 - x0, y1 - y0};
    cut[0] = at(x0, y0);
    cut[1] = at(x1, y0);
    cut[2] = at(x1, y1);
    cut[3] = at(x0, y1);
    return true;
}

/// How SDL_RenderCopyExF shows a quad: its rectangle before the turn (whole pixels), the clockwise
/// turn about the rectangle's centre in degrees, and a mirror.
struct CopyShape {
    SDL_FRect dst{0, 0, 0, 0};
    double angle = 0.0;
    SDL_RendererFlip flip = SDL_FLIP_NONE;
};

/// The copy that shows the quad with corners `p` (the texture's top left, top right, bottom right,
/// bottom left); false for a sheared or degenerate quad, which no copy shows.
bool copyShape(const Vec2 (&p)[4], CopyShape& out) {
    Vec2 u = p[1] - p[0], v = p[3] - p[0];
    float w = u.length(), h = v.length();
    if (w < 1e-4f || h < 1e-4f || std::fabs(u.dot(v)) > 1e-3f * w * h) return false;
    // Texture x then y turning the other way round than screen x then y: the texture is mirrored.
    bool mirrored = u.x * v.y - u.y * v.x < 0.0f;
    Vec2 along = mirrored ? -u : u;
    double angle = std::atan2(along.y, along.x) * 57.29577951308232;
    // Whole quarter turns exactly, so an upright sprite takes SDL's plain copy.
    double quarter = std::round(angle / 90.0) * 90.0;
    if (std::fabs(angle - quarter) < 1e-3) angle = quarter == 0.0 ? 0.0 : quarter;
    Vec2 c = (p[0] + p[2]) * 0.5f;
    float x0 = std::floor(c.x - 0.5f * w + 0.5f), x1 = std::floor(c.x + 0.5f * w + 0.5f);
    float y0 = std::floor(c.y - 0.5f * h + 0.5f), y1 = std::floor(c.y + 0.5f * h + 0.5f);
    out.dst = {x0, y0, x1 - x0, y1 - y0};
    out.angle = angle;
    out.flip = mirrored ? SDL_FLIP_HORIZONTAL : SDL_FLIP_NONE;
    return true;
}

bool isSoftware(SDL_Renderer* r) {
    SDL_RendererInfo info;
    return r && SDL_GetRendererInfo(r, &info) == 0 && info.name && std::strcmp(info.name, "software") == 0;
}

} // namespace

RenderBackend::RenderBackend(SDL_Renderer* renderer)
    : r_(renderer), copies_(isSoftware(renderer)), alive_(std::make_shared<int>(0)), sprites_(renderer),
      // The fonts are assets like the sprites: looked up in the roots of the engine being drawn.
      fonts_([this](std::string_view path) {
          return assets_ ? assets_->resolve(path) : std::optional<std::filesystem::path>();
      }) {}

RenderBackend::~RenderBackend() {
    for (const Solid& s : solids_)
        SDL_DestroyTexture(s.texture);
}

void RenderBackend::beginFrame(Assets& assets, int width, int height) {
    assets_ = &assets;
    width_ = width;
    height_ = height;
    drawCalls_ = 0;
    ++frame_;
    sprites_.setScreen(width, height);
    sprites_.setExactSizes(copies_);
    sprites_.beginFrame();
    SDL_RenderSetClipRect(r_, nullptr);
    clipped_ = false;
    clearPending_ = false;
}

void RenderBackend::clear(Color color) {
    if (dry_) return;
    clearColor_ = bytes(color);
    clearColor_.a = 255;
    clearPending_ = true;
    // A GPU clears the whole target for next to nothing; SDL's software renderer writes every pixel,
    // a seventh of a frame of the arena at 1080x1920, most of it painted over by the backdrop.
    if (!copies_) settleClear();
}

void RenderBackend::settleClear() {
    if (!clearPending_) return;
    clearPending_ = false;
    SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(r_, clearColor_.r, clearColor_.g, clearColor_.b, 255);
    SDL_RenderClear(r_);
    SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);
}

void RenderBackend::clearAroundOpaqueTiles() {
    // The screen less the opaque copies, band by band between their top and bottom edges: in each
    // band the runs no copy covers are filled, a run just like one of the band above growing that.
    clearPending_ = false;
    std::vector<SDL_Rect> covers;
    std::vector<int> edges{0, height_};
    for (const TileCopy& t : tileCopies_) {
        if (!t.opaque) continue;
        const int x0 = std::max(0, static_cast<int>(t.dst.x)), y0 = std::max(0, static_cast<int>(t.dst.y));
        const int x1 = std::min(width_, static_cast<int>(t.dst.x + t.dst.w)),
                  y1 = std::min(height_, static_cast<int>(t.dst.y + t.dst.h));
        if (x1 <= x0 || y1 <= y0) continue;
        covers.push_back({x0, y0, x1 - x0, y1 - y0});
        edges.push_back(y0);
        edges.push_back(y1);
    }
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    std::vector<SDL_Rect> fills, open, still;
    std::vector<std::pair<int, int>> runs;
    for (std::size_t e = 0; e + 1 < edges.size(); ++e) {
        const int y0 = edges[e], y1 = edges[e + 1];
        runs.clear();
        for (const SDL_Rect& c : covers)
            if (c.y <= y0 && c.y + c.h >= y1) runs.push_back({c.x, c.x + c.w});
        std::sort(runs.begin(), runs.end());
        still.clear();
        int x = 0;
        auto gap = [&](int from, int to) {
            if (to <= from) return;
            auto grown = std::find_if(open.begin(), open.end(), [&](const SDL_Rect& r) {
                return r.x == from && r.w == to - from && r.y + r.h == y0;
            });
            if (grown != open.end()) {
                grown->h = y1 - grown->y;
                still.push_back(*grown);
            } else {
                still.push_back({from, y0, to - from, y1 - y0});
            }
        };
        for (const auto& [a, b] : runs) {
            gap(x, a);
            x = std::max(x, b);
        }
        gap(x, width_);
        // What did not grow is finished.
        for (const SDL_Rect& r : open)
            if (std::none_of(still.begin(), still.end(),
                             [&](const SDL_Rect& k) { return k.x == r.x && k.y == r.y && k.w == r.w; }))
                fills.push_back(r);
        open.swap(still);
    }
    fills.insert(fills.end(), open.begin(), open.end());
    if (fills.empty()) return;
    SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(r_, clearColor_.r, clearColor_.g, clearColor_.b, 255);
    if (SDL_RenderFillRects(r_, fills.data(), static_cast<int>(fills.size())) != 0) warnOnce("a clear");
    SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);
}

void RenderBackend::setClip(const SDL_Rect* rect) {
    SDL_RenderSetClipRect(r_, rect);
    clipped_ = rect != nullptr;
}

void RenderBackend::endFrame() {
    if (!dry_) settleClear();
    SDL_RenderSetClipRect(r_, nullptr);
    clipped_ = false;
    if (!dry_) sprites_.endFrame();
    // Tiles of a colour no longer filled with go when unused textures do.
    std::erase_if(solids_, [&](const Solid& s) {
        if (frame_ - s.lastUsed <= SpriteCache::kKeepFrames) return false;
        SDL_DestroyTexture(s.texture);
        return true;
    });
}

SDL_Color RenderBackend::bytes(Color c) {
    return {Color::toByte(c.r), Color::toByte(c.g), Color::toByte(c.b), Color::toByte(c.a)};
}

Uint32 RenderBackend::rgbOf(SDL_Color c) {
    return static_cast<Uint32>(c.r) << 16 | static_cast<Uint32>(c.g) << 8 | c.b;
}

SpriteSource* RenderBackend::source(SpriteSlot& slot, const std::string& path) {
    return sprites_.source(slot, path, *assets_);
}

SDL_Texture* RenderBackend::textureOf(SDL_Surface* surface) {
    return SDL_CreateTextureFromSurface(r_, surface);
}

void RenderBackend::flush() {
    if (quads_.empty()) return;
    if (dry_) {
        quads_.clear();
        return;
    }
    settleClear();
    ++drawCalls_;
    if (copies_ && batchTexture_) {
        for (const Quad& q : quads_)
            copyQuad(q.corners, q.color);
    } else if (copies_ &&
               std::all_of(quads_.begin(), quads_.end(), [](const Quad& q) { return upright(q.corners); })) {
        // Plain rectangles (a full-screen cover, a panel's backing): the software renderer fills a
        // rectangle many times faster than it fills the same two triangles.
        for (const Quad& q : quads_) {
            SDL_SetRenderDrawBlendMode(r_, q.color.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
            SDL_SetRenderDrawColor(r_, q.color.r, q.color.g, q.color.b, q.color.a);
            float x0 = std::round(q.corners[0].x), y0 = std::round(q.corners[0].y);
            SDL_FRect rect{x0, y0, std::round(q.corners[2].x) - x0, std::round(q.corners[2].y) - y0};
            if (q.color.a < 255 && fillBlended(rect, q.color)) continue;
            if (SDL_RenderFillRectF(r_, &rect) != 0) warnOnce("a rectangle");
        }
        SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);
    } else {
        for (const Quad& q : quads_)
            addTriangles(batchTexture_, q.corners, q.color);
        drawTriangles(batchTexture_);
    }
    quads_.clear();
}

bool RenderBackend::fillBlended(const SDL_FRect& rect, SDL_Color color) {
    const int x0 = std::max(0, static_cast<int>(rect.x)), y0 = std::max(0, static_cast<int>(rect.y));
    const int x1 = std::min(width_, static_cast<int>(rect.x + rect.w)),
              y1 = std::min(height_, static_cast<int>(rect.y + rect.h));
    if (x1 <= x0 || y1 <= y0) return true;
    // Small ones are not worth a tile of their own colour.
    if ((x1 - x0) * (y1 - y0) < kSolidTile * kSolidTile / 16) return false;
    const Uint32 rgb = rgbOf(color);
    auto it = std::find_if(solids_.begin(), solids_.end(), [&](const Solid& s) { return s.rgb == rgb; });
    if (it == solids_.end()) {
        SDL_Texture* t = sprites_.solidTexture(rgb, kSolidTile);
        if (!t) return false;
        solids_.push_back({rgb, t, frame_});
        it = solids_.end() - 1;
    }
    it->lastUsed = frame_;
    SDL_SetTextureBlendMode(it->texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureColorMod(it->texture, 255, 255, 255);
    SDL_SetTextureAlphaMod(it->texture, color.a);
    for (int y = y0; y < y1; y += kSolidTile)
        for (int x = x0; x < x1; x += kSolidTile) {
            const SDL_Rect src{0, 0, std::min(kSolidTile, x1 - x), std::min(kSolidTile, y1 - y)};
            const SDL_Rect dst{x, y, src.w, src.h};
            if (SDL_RenderCopy(r_, it->texture, &src, &dst) != 0) warnOnce("a copy");
        }
    return true;
}

void RenderBackend::quad(SDL_Texture* texture, const Vec2 (&p)[4], Color color, bool batch) {
    if (color.a <= 0.0f) return;
    if (!batch || texture != batchTexture_) {
        flush();
        batchAtlas_ = {};
        batchW_ = batchH_ = 0;
        if (texture && copies_) SDL_QueryTexture(texture, nullptr, nullptr, &batchW_, &batchH_);
    }
    batchTexture_ = texture;
    quads_.push_back({{p[0], p[1], p[2], p[3]}, bytes(color)});
    if (!batch) flush();
}

void RenderBackend::spriteQuad(SpriteSource& src, SpriteSource::Raster& r, const Vec2 (&corners)[4],
                               Color color, bool turned) {
    quad(r.texture, corners, color, true);
    if (!copies_) return;
    // On the software renderer a turned sprite goes through SDL's scratch surfaces unless its turns
    // are made ahead in an atlas; worth its memory for a sprite drawn many times a frame.
    if (batchAtlas_.atlas != r.atlas) batchAtlas_ = {r.atlas, r.w, r.h, r.turns, r.cell, r.pieces};
    if (r.drawnIn != frame_) {
        r.drawnIn = frame_;
        r.draws = 0;
    }
    ++r.draws;
    if (!r.atlas && r.draws >= kAtlasFromDraws && turned) sprites_.requestAtlas(src, r);
}

int RenderBackend::meshVertex(Vec2 at, Color color) {
    vertices_.push_back(vertex(at, bytes(color), 0, 0));
    return static_cast<int>(vertices_.size()) - 1;
}

void RenderBackend::meshTriangle(int a, int b, int c) {
    for (int i : {a, b, c})
        indices_.push_back(i);
}

void RenderBackend::copyPiece(SDL_Texture* texture, const RasterWorker::Piece& piece, int side, Vec2 centre) {
    if (dry_ || !texture || piece.part.w <= 0) return;
    flush();
    settleClear();
    // The cell's top left in whole pixels, as a copy of a quad of its size centred there is placed.
    const int x = static_cast<int>(std::floor(centre.x - 0.5f * static_cast<float>(side) + 0.5f));
    const int y = static_cast<int>(std::floor(centre.y - 0.5f * static_cast<float>(side) + 0.5f));
    const SDL_Rect dst{x + piece.offset.x, y + piece.offset.y, piece.part.w, piece.part.h};
    if (SDL_RenderCopy(r_, texture, &piece.part, &dst) != 0) warnOnce("a copy");
}

void RenderBackend::drawMesh() {
    if (!dry_) settleClear();
    ++drawCalls_;
    drawTriangles(nullptr);
}

bool RenderBackend::wantsTiles(const SpriteSource& src, float w, float h, const Vec2 (&corners)[4]) {
    return src.vector && std::max(w, h) > static_cast<float>(kTiledFrom) && upright(corners);
}

bool RenderBackend::reachesFarOff(const Vec2 (&p)[4]) const {
    float x0 = std::min({p[0].x, p[1].x, p[2].x, p[3].x}), x1 = std::max({p[0].x, p[1].x, p[2].x, p[3].x});
    float y0 = std::min({p[0].y, p[1].y, p[2].y, p[3].y}), y1 = std::max({p[0].y, p[1].y, p[2].y, p[3].y});
    return x0 < -kClipMargin || y0 < -kClipMargin || x1 > static_cast<float>(width_) + kClipMargin ||
           y1 > static_cast<float>(height_) + kClipMargin;
}

void RenderBackend::addTriangles(SDL_Texture* texture, const Vec2 (&p)[4], SDL_Color color) {
    const Vec2* corners = p;
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
    SDL_Rect texels;
    Vec2 cut[4];
    int tw = 0, th = 0;
    // A plain quad costs only what shows: SDL fills a rectangle or triangle within the screen.
    if (texture && reachesFarOff(p) && SDL_QueryTexture(texture, nullptr, nullptr, &tw, &th) == 0) {
        if (!cutToScreen(p, tw, th, static_cast<float>(width_), static_cast<float>(height_), texels, cut))
            return;
        corners = cut;
        // A thousandth of a texel inside, so the software renderer, which truncates texture
        // coordinates to whole texels, lands on the texel edge meant; never past the far edge, since
        // SDL refuses the whole batch on every renderer but its software one when a coordinate leaves
        // 0 to 1 (the arena vanished from GPU-drawn portrait windows, cut at its bottom edge).
        auto coord = [](int texel, int size) {
            return std::min(1.0f, (static_cast<float>(texel) + 1e-3f) / static_cast<float>(size));
        };
        u0 = coord(texels.x, tw);
        u1 = coord(texels.x + texels.w, tw);
        v0 = coord(texels.y, th);
        v1 = coord(texels.y + texels.h, th);
    }
    int base = static_cast<int>(vertices_.size());
    vertices_.push_back(vertex(corners[0], color, u0, v0));
    vertices_.push_back(vertex(corners[1], color, u1, v0));
    vertices_.push_back(vertex(corners[2], color, u1, v1));
    vertices_.push_back(vertex(corners[3], color, u0, v1));
    for (int i : {0, 1, 2, 0, 2, 3})
        indices_.push_back(base + i);
}

void RenderBackend::drawTriangles(SDL_Texture* texture) {
    if (!indices_.empty()) {
        // The vertex colours tint; a modulation left from a copy must not tint again.
        if (texture) {
            SDL_SetTextureColorMod(texture, 255, 255, 255);
            SDL_SetTextureAlphaMod(texture, 255);
        }
        if (SDL_RenderGeometry(r_, texture, vertices_.data(), static_cast<int>(vertices_.size()),
                               indices_.data(), static_cast<int>(indices_.size())) != 0)
            warnOnce("a batch of triangles");
    }
    vertices_.clear();
    indices_.clear();
}

void RenderBackend::copyQuad(const Vec2 (&p)[4], SDL_Color color) {
    CopyShape shape;
    SDL_Rect texels;
    const SDL_Rect* part = nullptr;
    bool copyable = copyShape(p, shape);
    if (copyable && reachesFarOff(p)) {
        int tw = 0, th = 0;
        Vec2 cut[4];
        if (std::fmod(shape.angle, 90.0) != 0.0) {
            // Turned, the texels under the screen would still make a turned copy larger than the
            // screen, through scratch surfaces of that size; triangles cost only the screen.
            copyable = false;
        } else if (SDL_QueryTexture(batchTexture_, nullptr, nullptr, &tw, &th) == 0) {
            if (!cutToScreen(p, tw, th, static_cast<float>(width_), static_cast<float>(height_), texels, cut))
                return;
            copyable = copyShape(cut, shape);
            part = &texels;
        }
    }
    if (!copyable) {
        addTriangles(batchTexture_, p, color);
        drawTriangles(batchTexture_);
        return;
    }
    if (shape.dst.w <= 0.0f || shape.dst.h <= 0.0f) return;
    // A raster made for this size within a pixel (as rasters are on this renderer) is copied at its
    // own size, centred on the quad: SDL would scale it, texel by texel and several times slower, for
    // the pixel's difference.
    if (!part && batchW_ > 0 && batchH_ > 0 && std::fabs(shape.dst.w - static_cast<float>(batchW_)) <= 1.0f &&
        std::fabs(shape.dst.h - static_cast<float>(batchH_)) <= 1.0f &&
        (shape.dst.w != static_cast<float>(batchW_) || shape.dst.h != static_cast<float>(batchH_))) {
        const float cx = shape.dst.x + 0.5f * shape.dst.w, cy = shape.dst.y + 0.5f * shape.dst.h;
        const float w = static_cast<float>(batchW_), h = static_cast<float>(batchH_);
        shape.dst = {std::floor(cx - 0.5f * w + 0.5f), std::floor(cy - 0.5f * h + 0.5f), w, h};
    }
    const BatchAtlas* r = &batchAtlas_;
    if (r->atlas && r->pieces && !part && shape.angle != 0.0 && shape.flip == SDL_FLIP_NONE &&
        static_cast<int>(shape.dst.w) == r->w && static_cast<int>(shape.dst.h) == r->h) {
        // Turned at its own size: a plain copy of the visible pixels of the atlas's turn nearest the
        // turn, no scratch surface.
        double turn = shape.angle / 360.0 * r->turns;
        int t = static_cast<int>(std::lround(turn)) % r->turns;
        if (t < 0) t += r->turns;
        const RasterWorker::Piece& piece = (*r->pieces)[static_cast<std::size_t>(t)];
        if (piece.part.w <= 0) return;
        // The turn's square centred on the quad's centre, in whole pixels as the copy it replaces.
        float cx = shape.dst.x + 0.5f * shape.dst.w, cy = shape.dst.y + 0.5f * shape.dst.h;
        SDL_Rect dst{
            static_cast<int>(std::floor(cx - 0.5f * static_cast<float>(r->cell) + 0.5f)) + piece.offset.x,
            static_cast<int>(std::floor(cy - 0.5f * static_cast<float>(r->cell) + 0.5f)) + piece.offset.y,
            piece.part.w, piece.part.h};
        SDL_SetTextureColorMod(r->atlas, color.r, color.g, color.b);
        SDL_SetTextureAlphaMod(r->atlas, color.a);
        if (SDL_RenderCopy(r_, r->atlas, &piece.part, &dst) != 0) warnOnce("a copy");
        return;
    }
    SDL_SetTextureColorMod(batchTexture_, color.r, color.g, color.b);
    SDL_SetTextureAlphaMod(batchTexture_, color.a);
    if (SDL_RenderCopyExF(r_, batchTexture_, part, &shape.dst, shape.angle, nullptr, shape.flip) != 0)
        warnOnce("a copy");
}

void RenderBackend::warnOnce(const char* what) {
    if (warned_) return;
    warned_ = true;
    logWarning(std::string("the renderer refused ") + what + " (" + SDL_GetError() +
               "); what it refuses is not drawn, and further refusals are not reported");
}

SpriteSource::Raster* RenderBackend::raster(SpriteSource& src, float w, float h, Color& color, bool* fits) {
    const SDL_Color c = bytes(color);
    // Nothing is baked for an image not seen yet (transparent, about to fade in).
    if (c.a == 0) return sprites_.raster(src, w, h, false, SpriteSource::kPlain, fits);
    const Uint32 tint = static_cast<Uint32>(c.a) << 24 | rgbOf(c);
    SpriteSource::Raster* r = sprites_.raster(src, w, h, false, tint, fits);
    if (r && r->tint != SpriteSource::kPlain) color = Color{1, 1, 1, 1};
    return r;
}

bool RenderBackend::upright(const Vec2 (&p)[4]) {
    constexpr float kSlack = 1e-3f;
    return p[1].x > p[0].x && p[3].y > p[0].y && std::fabs(p[1].y - p[0].y) < kSlack &&
           std::fabs(p[3].x - p[0].x) < kSlack && std::fabs(p[2].x - p[1].x) < kSlack &&
           std::fabs(p[2].y - p[3].y) < kSlack;
}

void RenderBackend::copyWithinScreen(SDL_Texture* texture, const SDL_Rect& part, const SDL_FRect& dst) {
    const bool inside = dst.x >= 0 && dst.y >= 0 && dst.x + dst.w <= static_cast<float>(width_) &&
                        dst.y + dst.h <= static_cast<float>(height_);
    if (inside || (dst.w == static_cast<float>(part.w) && dst.h == static_cast<float>(part.h)) || !copies_) {
        if (SDL_RenderCopyF(r_, texture, &part, &dst) != 0) warnOnce("a copy");
        return;
    }
    // SDL's software renderer scales a copy that crosses the screen's edge into a scratch surface of
    // its whole size first. Split along each axis instead: the whole texels inside the screen, and the
    // part of a texel at each edge, each copied on its own, none crossing.
    struct Run {
        int texel, texels;
        float from, to;
    };
    auto split = [](int t0, int count, float d0, float d1, float limit, Run(&out)[3]) {
        const float k = (d1 - d0) / static_cast<float>(count);
        const float lo = std::max(d0, 0.0f), hi = std::min(d1, limit);
        int n = 0;
        if (lo >= hi) return 0;
        // Whole texels within [lo, hi).
        int a = static_cast<int>(std::ceil((lo - d0) / k)), b = static_cast<int>(std::floor((hi - d0) / k));
        a = std::clamp(a, 0, count);
        b = std::clamp(b, a, count);
        float pa = std::round(d0 + static_cast<float>(a) * k),
              pb = std::round(d0 + static_cast<float>(b) * k);
        if (a > 0 && pa > lo) out[n++] = {t0 + a - 1, 1, std::round(lo), pa};
        if (b > a) out[n++] = {t0 + a, b - a, pa, pb};
        if (b < count && hi > pb) out[n++] = {t0 + b, 1, pb, std::round(hi)};
        for (int i = 0; i < n; ++i) {
            out[i].from = std::max(out[i].from, std::round(lo));
            out[i].to = std::min(out[i].to, std::round(hi));
        }
        return n;
    };
    Run xs[3], ys[3];
    int nx = split(part.x, part.w, dst.x, dst.x + dst.w, static_cast<float>(width_), xs);
    int ny = split(part.y, part.h, dst.y, dst.y + dst.h, static_cast<float>(height_), ys);
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            if (xs[i].to <= xs[i].from || ys[j].to <= ys[j].from) continue;
            SDL_Rect src{xs[i].texel, ys[j].texel, xs[i].texels, ys[j].texels};
            SDL_FRect to{xs[i].from, ys[j].from, xs[i].to - xs[i].from, ys[j].to - ys[j].from};
            if (SDL_RenderCopyF(r_, texture, &src, &to) != 0) warnOnce("a copy");
        }
}

DrawnImage::Shown RenderBackend::drawTiled(SpriteSource& src, const SpriteSlot& drawer, const Vec2 (&p)[4],
                                           Color color) {
    flush();
    const SDL_Color c = bytes(color);
    const Uint32 tint = rgbOf(c);
    const float left = p[0].x, top = p[0].y, w = p[1].x - p[0].x, h = p[3].y - p[0].y;
    const SpriteSource::Tiles* set = sprites_.tiles(src, drawer, static_cast<int>(std::lround(w)),
                                                    static_cast<int>(std::lround(h)), left, top, tint);
    // Transparent, it is only about to show: its tiles are asked for, nothing is drawn.
    if (c.a == 0) return DrawnImage::Shown::Nothing;
    auto copy = [&](const TileCopy& t) {
        if (dry_) return;
        if (t.solid) {
            const SDL_Color k{static_cast<Uint8>(t.color >> 16), static_cast<Uint8>(t.color >> 8),
                              static_cast<Uint8>(t.color), c.a};
            if (k.a < 255 && copies_ && fillBlended(t.dst, k)) return;
            SDL_SetRenderDrawBlendMode(r_, k.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
            SDL_SetRenderDrawColor(r_, k.r, k.g, k.b, k.a);
            if (SDL_RenderFillRectF(r_, &t.dst) != 0) warnOnce("a rectangle");
            SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);
            return;
        }
        SDL_SetTextureBlendMode(t.texture, t.opaque && c.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        // The tint is in the tiles already.
        SDL_SetTextureColorMod(t.texture, 255, 255, 255);
        SDL_SetTextureAlphaMod(t.texture, c.a);
        copyWithinScreen(t.texture, t.src, t.dst);
    };
    // The screen's pixels under the image.
    const int sx0 = std::max(0, static_cast<int>(std::floor(left))),
              sx1 = std::min(width_, static_cast<int>(std::ceil(left + w)));
    const int sy0 = std::max(0, static_cast<int>(std::floor(top))),
              sy1 = std::min(height_, static_cast<int>(std::ceil(top + h)));
    if (sx0 >= sx1 || sy0 >= sy1) return DrawnImage::Shown::Nothing;
    const float sw = static_cast<float>(width_), sh = static_cast<float>(height_);
    // The parts of a tile whose top left texel is (tx, ty) in an image placed at (left, top), `scale`
    // pixels a texel, as copies: edges at whole pixels rounded from the texel edges, so neighbours
    // meet without a gap whatever the scale. `clip` keeps only the texels within it (image texels).
    auto addParts = [&](const SpriteSource::Tiles::Tile& tile, int tx, int ty, float kx, float ky,
                        const SDL_Rect* clip) {
        for (const SpriteSource::Tiles::Part& part : tile.parts) {
            int x0 = tx + part.rect.x, x1 = x0 + part.rect.w, y0 = ty + part.rect.y, y1 = y0 + part.rect.h;
            if (clip) {
                x0 = std::max(x0, clip->x);
                y0 = std::max(y0, clip->y);
                x1 = std::min(x1, clip->x + clip->w);
                y1 = std::min(y1, clip->y + clip->h);
                if (x0 >= x1 || y0 >= y1) continue;
            }
            const float px0 = std::round(left + static_cast<float>(x0) / kx),
                        px1 = std::round(left + static_cast<float>(x1) / kx);
            const float py0 = std::round(top + static_cast<float>(y0) / ky),
                        py1 = std::round(top + static_cast<float>(y1) / ky);
            if (px1 <= px0 || py1 <= py0 || px1 <= 0 || py1 <= 0 || px0 >= sw || py0 >= sh) continue;
            // A part with its own texture starts at that texture's top left.
            const int ox = part.texture ? tx + part.rect.x : tx, oy = part.texture ? ty + part.rect.y : ty;
            tileCopies_.push_back({part.texture ? part.texture : tile.texture,
                                   part.opaque,
                                   {x0 - ox, y0 - oy, x1 - x0, y1 - y0},
                                   {px0, py0, px1 - px0, py1 - py0},
                                   part.solid,
                                   part.color});
        }
    };
    // The tiles of the set to draw, and whether any on the screen is missing.
    tileCopies_.clear();
    gaps_.clear();
    if (!set)
        gaps_.push_back({static_cast<float>(sx0), static_cast<float>(sy0), static_cast<float>(sx1),
                         static_cast<float>(sy1)});
    if (set) {
        const float scale = w / static_cast<float>(set->w);
        const float kx = static_cast<float>(set->w) / w, ky = static_cast<float>(set->h) / h;
        const int side = set->side;
        const float step = static_cast<float>(side) * scale;
        auto edge = [&](float origin, int i, int size) {
            return std::round(origin + static_cast<float>(std::min(i * side, size)) * scale);
        };
        const int columns = (set->w + side - 1) / side;
        const int rows = (set->h + side - 1) / side;
        const int i0 = std::max(0, static_cast<int>(std::floor((static_cast<float>(sx0) - left) / step)));
        const int i1 =
            std::min(columns - 1, static_cast<int>(std::floor((static_cast<float>(sx1) - left) / step)));
        const int j0 = std::max(0, static_cast<int>(std::floor((static_cast<float>(sy0) - top) / step)));
        const int j1 =
            std::min(rows - 1, static_cast<int>(std::floor((static_cast<float>(sy1) - top) / step)));
        for (int j = j0; j <= j1; ++j) {
            float y0 = edge(top, j, set->h), y1 = edge(top, j + 1, set->h);
            if (y1 <= y0) continue;
            // Missing tiles side by side in a row make one gap.
            bool inGap = false;
            for (int i = i0; i <= i1; ++i) {
                float x0 = edge(left, i, set->w), x1 = edge(left, i + 1, set->w);
                if (x1 <= x0) continue;
                auto it = set->tiles.find({i, j});
                if (it != set->tiles.end() && it->second.made) {
                    addParts(it->second, i * side, j * side, kx, ky, nullptr);
                    inGap = false;
                } else if (inGap) {
                    gaps_.back().x1 = x1;
                } else {
                    gaps_.push_back({x0, y0, x1, y1});
                    inGap = true;
                }
            }
        }
    }
    // Where tiles are missing, the image's coarse tiles show beneath: made once at a fixed size, they
    // fit any scale. Each is cut to its whole texels under the gap, so no copy reaches far past it
    // (the software renderer scales a copy whole, seen or not).
    const std::size_t fine = tileCopies_.size();
    if (!gaps_.empty() || !sprites_.waitsForRasters()) {
        const SpriteSource::Tiles* coarse = sprites_.coarseTiles(src, tint);
        if (!gaps_.empty() && coarse && !dry_) {
            ++drawCalls_;
            const float kx = static_cast<float>(coarse->w) / w, ky = static_cast<float>(coarse->h) / h;
            for (const Gap& g : gaps_) {
                // The coarse texels under the gap (on the screen), rounded out to whole ones.
                const float gx0 = std::max(g.x0, 0.0f), gx1 = std::min(g.x1, sw);
                const float gy0 = std::max(g.y0, 0.0f), gy1 = std::min(g.y1, sh);
                const int tx0 = static_cast<int>(std::floor((gx0 - left) * kx)),
                          tx1 = static_cast<int>(std::ceil((gx1 - left) * kx));
                const int ty0 = static_cast<int>(std::floor((gy0 - top) * ky)),
                          ty1 = static_cast<int>(std::ceil((gy1 - top) * ky));
                const SDL_Rect under{tx0, ty0, tx1 - tx0, ty1 - ty0};
                for (const auto& [at, tile] : coarse->tiles)
                    if (tile.made)
                        addParts(tile, at.first * coarse->side, at.second * coarse->side, kx, ky, &under);
            }
        }
    }
    // The clear still waiting (this is the first thing drawn: the arena's backdrop) is needed only
    // where no opaque tile is copied unblended.
    if (clearPending_ && !dry_) {
        if (copies_ && c.a == 255 && !clipped_)
            clearAroundOpaqueTiles();
        else
            settleClear();
    }
    // The coarse tiles first, under the fine ones.
    for (std::size_t i = fine; i < tileCopies_.size(); ++i)
        copy(tileCopies_[i]);
    for (std::size_t i = 0; i < fine; ++i)
        copy(tileCopies_[i]);
    if (set && set->w == static_cast<int>(std::lround(w)) && set->h == static_cast<int>(std::lround(h)) &&
        gaps_.empty())
        return DrawnImage::Shown::Whole;
    return tileCopies_.empty() ? DrawnImage::Shown::Nothing : DrawnImage::Shown::StandIn;
}

} // namespace engine
