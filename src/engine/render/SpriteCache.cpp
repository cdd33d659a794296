#include "engine/render/SpriteCache.h"

#include "engine/core/Log.h"
#include "engine/render/SvgHead.h"
#include "engine/scene/Assets.h"
#include "engine/scene/JsonText.h"

#include <SDL2/SDL_image.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace engine {

namespace {

unsigned nextCacheId() {
    static unsigned counter = 0;
    return ++counter;
}

/// The size an SVG declares: width and height, else the viewBox.
bool svgSize(const std::string& text, float& w, float& h) {
    auto start = text.find("<svg");
    if (start == std::string::npos) return false;
    auto end = text.find('>', start);
    std::string head = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    SvgHead::spaceOut(head);
    w = SvgHead::length(head, "width");
    h = SvgHead::length(head, "height");
    if (w > 0.0f && h > 0.0f) return true;
    float box[4] = {0, 0, 0, 0};
    if (!SvgHead::viewBox(head, box)) return false;
    w = box[2];
    h = box[3];
    return w > 0.0f && h > 0.0f;
}

std::size_t bytesOf(int w, int h) {
    return static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4u;
}

/// Raster bytes uploaded a frame (about a millisecond of copying); at least one raster goes each frame.
constexpr std::size_t kUploadBytesPerFrame = 4u << 20;

} // namespace

SpriteCache::SpriteCache(SDL_Renderer* renderer) : renderer_(renderer), id_(nextCacheId()) {
    SDL_RendererInfo info;
    if (renderer_ && SDL_GetRendererInfo(renderer_, &info) == 0 && info.max_texture_width > 0 &&
        info.max_texture_height > 0)
        maxTexture_ = std::min({kMaxRaster, info.max_texture_width, info.max_texture_height});
    cap_ = maxTexture_;
}

SpriteCache::~SpriteCache() {
    for (auto& [path, s] : sources_) {
        for (auto& r : s->rasters) {
            release(r.texture);
            release(r.atlas);
        }
        for (auto& strip : s->strips)
            release(strip.texture);
        for (auto* sets : {&s->sets, &s->coarse})
            for (auto& set : *sets)
                dropTiles(set);
    }
    for (auto& d : finished_)
        if (d.surface) SDL_FreeSurface(d.surface);
}

void SpriteCache::setScreen(int width, int height) {
    // Nothing on the screen needs more texels than the screen has along its longer side.
    cap_ = std::clamp(std::max(width, height), 1, maxTexture_);
    // Room for the tiles of a screen-filling image on and about the screen, and the sprites besides;
    // what the last two frames drew is never let go, so the tiles of a second scale (a zoom) and of
    // places the camera left are what goes past it. Only a change of screen sets it, so a budget set
    // by hand stays.
    if (width == screenW_ && height == screenH_) return;
    budget_ = bytesOf(width, height) + (4u << 20);
    screenW_ = width;
    screenH_ = height;
}

SpriteSource* SpriteCache::source(SpriteSlot& slot, const std::string& path, Assets& assets) {
    if (path.empty()) return nullptr;
    if (slot.source && slot.owner == id_ && slot.path == path) return slot.source;
    auto it = sources_.find(path);
    if (it == sources_.end()) {
        auto made = std::make_unique<SpriteSource>();
        made->path = path;
        load(*made, assets);
        it = sources_.emplace(path, std::move(made)).first;
    }
    slot.source = it->second.get();
    slot.owner = id_;
    slot.path = path;
    return slot.source;
}

void SpriteCache::load(SpriteSource& s, Assets& assets) {
    auto file = assets.resolve(s.path);
    if (!file) {
        logWarning("sprite '" + JsonText::cut(s.path) + "' not found under the assets; it is not drawn");
        s.missing = true;
        return;
    }
    std::ifstream in(*file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    auto data = std::make_shared<const std::string>(bytes.str());
    std::string ext = file->extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    s.vector = ext == ".svg";
    if (s.vector) {
        s.data = std::move(data);
        if (!svgSize(*s.data, s.width, s.height)) {
            logWarning("sprite '" + s.path + "' declares no width and height or viewBox; it is not drawn");
            s.missing = true;
        }
        return;
    }
    SDL_RWops* rw = SDL_RWFromConstMem(data->data(), static_cast<int>(data->size()));
    SDL_Surface* surface = rw ? IMG_Load_RW(rw, 1) : nullptr;
    SDL_Texture* t = nullptr;
    if (surface) {
        t = SDL_CreateTextureFromSurface(renderer_, surface);
        if (t) SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    }
    if (!t) {
        logWarning("sprite '" + s.path + "' could not be read (" + SDL_GetError() + "); it is not drawn");
        s.missing = true;
    } else {
        s.width = static_cast<float>(surface->w);
        s.height = static_cast<float>(surface->h);
        SpriteSource::Raster r;
        r.texture = t;
        r.w = surface->w;
        r.h = surface->h;
        r.lastUsed = r.made = frame_;
        s.rasters.push_back(r);
        bytes_ += bytesOf(surface->w, surface->h);
    }
    if (surface) SDL_FreeSurface(surface);
}

SpriteSource::Raster* SpriteCache::raster(SpriteSource& s, float w, float h, bool loose, Uint32 tint,
                                          bool* fitted) {
    if (fitted) *fitted = false;
    if (s.missing) return nullptr;
    if (!s.vector) {
        if (s.rasters.empty()) return nullptr;
        if (fitted) *fitted = true;
        s.rasters.front().lastUsed = frame_;
        return &s.rasters.front();
    }
    // The scale that covers the wanted size in both directions, in whole pixels of the longer side.
    float k = std::max(w / s.width, h / s.height);
    float longest = std::max(s.width, s.height);
    float want = std::clamp(std::ceil(k * longest), 1.0f, static_cast<float>(cap_));
    float scale = want / longest;
    int rw = std::max(1, static_cast<int>(std::lround(s.width * scale)));
    int rh = std::max(1, static_cast<int>(std::lround(s.height * scale)));
    // Drawn in another shape than its own (an interface image stretched over its rectangle), a raster
    // of the image's own shape would be scaled on every copy, which the software renderer does texel
    // by texel with the blend and the tint: there the image is rasterised stretched to the size drawn.
    bool stretch = false;
    if (exact_) {
        float fit = std::min(1.0f, static_cast<float>(cap_) / std::max(w, h));
        int sw = std::max(1, static_cast<int>(std::lround(w * fit)));
        int sh = std::max(1, static_cast<int>(std::lround(h * fit)));
        if (std::abs(sw - rw) > 1 || std::abs(sh - rh) > 1) {
            stretch = true;
            rw = sw;
            rh = sh;
        }
    }
    auto fits = [&](int fw, int fh) {
        float ratio = static_cast<float>(std::max(fw, fh)) / want;
        if (loose) return ratio >= 0.5f && ratio <= 2.0f;
        if (exact_) return std::abs(fw - rw) <= 1 && std::abs(fh - rh) <= 1;
        return ratio >= 0.8f && ratio <= 1.25f;
    };
    auto closest = [&]() -> SpriteSource::Raster* {
        SpriteSource::Raster* best = nullptr;
        float bestError = 0.0f;
        for (auto& r : s.rasters) {
            if (r.tint != SpriteSource::kPlain) continue;
            // Exact sizes may be of either shape: the closest in both directions.
            float error = exact_ ? std::fabs(std::log(static_cast<float>(r.w) / static_cast<float>(rw))) +
                                       std::fabs(std::log(static_cast<float>(r.h) / static_cast<float>(rh)))
                                 : std::fabs(std::log(static_cast<float>(std::max(r.w, r.h)) / want));
            if (!best || error < bestError) {
                best = &r;
                bestError = error;
            }
        }
        return best;
    };
    SpriteSource::Raster* best = closest();
    if (!best || !fits(best->w, best->h)) {
        if (wait_ && s.making) {
            finish();
            best = closest();
        }
        // One job a source at a time: while one is being made the wanted size may move on, and the
        // next job, once this one is in, makes the size wanted then.
        if ((!best || !fits(best->w, best->h)) && !s.making) {
            requestRaster(s, rw, rh, true, stretch);
            if (s.missing) return nullptr;
            best = closest();
        }
    }
    if (!best) return nullptr;
    best->lastUsed = frame_;
    if (fitted) *fitted = fits(best->w, best->h);
    if (!exact_ || loose || tint == SpriteSource::kPlain || !fits(best->w, best->h)) return best;
    return baked(s, *best, tint);
}

bool SpriteCache::stretched(const SpriteSource& s, const SpriteSource::Raster& r) {
    return std::abs(std::lround(static_cast<float>(r.w) * s.height / s.width) - r.h) > 1;
}

SpriteSource::Raster* SpriteCache::baked(SpriteSource& s, SpriteSource::Raster& plain, Uint32 tint) {
    for (auto& r : s.rasters)
        if (r.tint == tint && r.w == plain.w && r.h == plain.h) {
            r.lastUsed = frame_;
            return &r;
        }
    // Drawn in this colour in the frames just before (it may be drawn in several in one frame)?
    SpriteSource::Raster::Seen* seen = nullptr;
    SpriteSource::Raster::Seen* oldest = &plain.seen[0];
    for (auto& e : plain.seen) {
        if (e.tint == tint && frame_ - e.last <= 1) seen = &e;
        if (e.last < oldest->last) oldest = &e;
    }
    if (!seen) {
        seen = oldest;
        *seen = {tint, frame_, frame_};
    }
    seen->last = frame_;
    if (frame_ - seen->since < kBakeAfterFrames || s.making) return &plain;
    // Waiting, the raster is made and added at once, which may move the others.
    const int w = plain.w, h = plain.h;
    requestRaster(s, w, h, false, stretched(s, plain), tint);
    SpriteSource::Raster* found = nullptr;
    for (auto& r : s.rasters)
        if (r.w == w && r.h == h && (r.tint == tint || (!found && r.tint == SpriteSource::kPlain)))
            found = &r;
    if (found) found->lastUsed = frame_;
    return found;
}

void SpriteCache::requestRaster(SpriteSource& s, int w, int h, bool urgent, bool stretch, Uint32 tint) {
    RasterWorker::Job job;
    job.svg = s.data;
    job.imageW = s.width;
    job.imageH = s.height;
    job.w = w;
    job.h = h;
    job.urgent = urgent;
    if (stretch) {
        // The whole image as a part of itself: its view stretched over w x h.
        job.x1 = s.width;
        job.y1 = s.height;
    }
    job.tint = tint & 0xffffff;
    job.alpha = static_cast<Uint8>(tint >> 24);
    Target target{&s, nullptr, {0, 0}};
    target.tint = tint;
    if (wait_) {
        RasterWorker::Done d = RasterWorker::rasterise(job);
        targets_[0] = target;
        upload(d);
        return;
    }
    s.making = worker_.submit(std::move(job));
    s.makingW = w;
    s.makingH = h;
    targets_[s.making] = target;
}

void SpriteCache::requestAtlas(SpriteSource& s, SpriteSource::Raster& r) {
    if (r.atlas || r.makingAtlas || !s.vector || RasterWorker::atlasCell(r.w, r.h) > kMaxAtlasCell) return;
    // The atlas turns the image in its own shape; a stretched raster has none.
    if (stretched(s, r)) return;
    if (!wait_ && frame_ - r.made < kAtlasAfterFrames) return;
    RasterWorker::Job job;
    job.svg = s.data;
    job.imageW = s.width;
    job.imageH = s.height;
    job.w = r.w;
    job.h = r.h;
    job.turns = kTurns;
    Target target{&s, nullptr, {0, 0}, true, r.w, r.h};
    if (wait_) {
        RasterWorker::Done d = RasterWorker::rasterise(job);
        targets_[0] = target;
        upload(d);
        return;
    }
    r.makingAtlas = worker_.submit(std::move(job));
    targets_[r.makingAtlas] = target;
}

const SpriteSource::Strip* SpriteCache::strip(SpriteSource& s, float fromSide, float toSide, Color from,
                                              Color to) {
    if (s.missing || !s.vector || std::max(fromSide, toSide) > static_cast<float>(kMaxAtlasCell))
        return nullptr;
    const int from4 = static_cast<int>(std::lround(fromSide * 4.0f)),
              to4 = static_cast<int>(std::lround(toSide * 4.0f));
    auto packed = [](Color c) {
        return static_cast<Uint32>(Color::toByte(c.a)) << 24 | static_cast<Uint32>(Color::toByte(c.r)) << 16 |
               static_cast<Uint32>(Color::toByte(c.g)) << 8 | static_cast<Uint32>(Color::toByte(c.b));
    };
    const Uint32 fromColor = packed(from), toColor = packed(to);
    // Looks wanted for a frame only (a zoom's) are forgotten before they are made.
    std::erase_if(s.strips, [&](const SpriteSource::Strip& k) {
        return !k.texture && !k.making && frame_ - k.lastUsed > 1;
    });
    auto it = std::find_if(s.strips.begin(), s.strips.end(), [&](const SpriteSource::Strip& k) {
        return k.from4 == from4 && k.to4 == to4 && k.fromColor == fromColor && k.toColor == toColor;
    });
    if (it == s.strips.end()) {
        SpriteSource::Strip made;
        made.from4 = from4;
        made.to4 = to4;
        made.fromColor = fromColor;
        made.toColor = toColor;
        made.since = frame_;
        s.strips.push_back(made);
        it = s.strips.end() - 1;
    }
    SpriteSource::Strip& strip = *it;
    strip.lastUsed = frame_;
    if (strip.texture) return &strip;
    if (strip.making || (!wait_ && frame_ - strip.since < kAtlasAfterFrames)) return nullptr;
    // Steps a pixel and four levels of any channel apart at most, so that the nearest is within half of
    // that of the particle's own size and colour.
    int levels = 0;
    for (int shift : {0, 8, 16, 24})
        levels = std::max(levels, std::abs(static_cast<int>(fromColor >> shift & 0xff) -
                                           static_cast<int>(toColor >> shift & 0xff)));
    const float span = std::max(std::fabs(toSide - fromSide), static_cast<float>(levels) / 4.0f);
    const int steps = std::clamp(static_cast<int>(std::ceil(span)) + 1, 2, kMaxSteps);
    RasterWorker::Job job;
    job.svg = s.data;
    job.imageW = s.width;
    job.imageH = s.height;
    strip.sides.clear();
    for (int k = 0; k < steps; ++k) {
        const float t = static_cast<float>(k) / static_cast<float>(steps - 1);
        const int side = std::max(1, static_cast<int>(std::lround(fromSide + (toSide - fromSide) * t)));
        const Color c{from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t,
                      from.b + (to.b - from.b) * t, from.a + (to.a - from.a) * t};
        strip.sides.push_back(side);
        job.steps.push_back({side, packed(c)});
    }
    Target target{&s, nullptr, {0, 0}};
    target.strip = true;
    if (wait_) {
        RasterWorker::Done d = RasterWorker::rasterise(job);
        strip.making = d.ticket = ~std::uint64_t{0};
        targets_[d.ticket] = target;
        upload(d);
        return strip.texture ? &strip : nullptr;
    }
    strip.making = worker_.submit(std::move(job));
    targets_[strip.making] = target;
    return nullptr;
}

SpriteSource::Drawing& SpriteCache::drawingOf(SpriteSource& s, const SpriteSlot& drawer, Uint32 tint) {
    for (auto& d : s.drawings)
        if (d.drawer == &drawer) return d;
    SpriteSource::Drawing& d = s.drawings.emplace_back();
    d.drawer = &drawer;
    d.tint = tint;
    return d;
}

SpriteSource::Tiles* SpriteCache::useTiles(SpriteSource& s, int w, int h, Uint32 tint, bool shrinking) {
    for (auto& set : s.sets)
        if (set->w == w && set->h == h && set->tint == tint) {
            ++set->users;
            return set.get();
        }
    auto& made = s.sets.emplace_back(std::make_unique<SpriteSource::Tiles>());
    made->w = w;
    made->h = h;
    // A shrinking image's set is drawn enlarged, in copies SDL's software renderer scales one at a
    // time: a few large tiles that are mostly margin cost a frame far more than small ones.
    made->side = shrinking || w > screenW_ || h > screenH_ ? kTile : kPanelTile;
    made->tint = tint;
    made->users = 1;
    return made.get();
}

void SpriteCache::unuseTiles(SpriteSource& s, SpriteSource::Tiles*& set) {
    if (!set) return;
    if (--set->users <= 0) {
        auto it = std::find_if(s.sets.begin(), s.sets.end(), [&](const auto& p) { return p.get() == set; });
        if (it != s.sets.end()) {
            dropTiles(*it);
            s.sets.erase(it);
        }
    }
    set = nullptr;
}

void SpriteCache::dropCoarseUnlessDrawn(SpriteSource& s, Uint32 tint) {
    if (std::any_of(s.drawings.begin(), s.drawings.end(), [&](const auto& d) { return d.tint == tint; }))
        return;
    std::erase_if(s.coarse, [&](std::unique_ptr<SpriteSource::Tiles>& set) {
        if (set->tint != tint) return false;
        dropTiles(set);
        return true;
    });
}

const SpriteSource::Tiles* SpriteCache::tiles(SpriteSource& s, const SpriteSlot& drawer, int w, int h,
                                              float left, float top, Uint32 tint) {
    if (s.missing || !s.vector || w <= 0 || h <= 0) return nullptr;
    SpriteSource::Drawing& d = drawingOf(s, drawer, tint);
    d.lastDrawn = frame_;
    // A new tint is a new image: this drawing's sets start again (others may still draw them).
    if (d.tint != tint) {
        unuseTiles(s, d.shown);
        unuseTiles(s, d.next);
        const Uint32 was = d.tint;
        d.tint = tint;
        dropCoarseUnlessDrawn(s, was);
    }
    auto exact = [&](const SpriteSource::Tiles* set) { return set && set->w == w && set->h == h; };
    auto scaleOf = [&](const SpriteSource::Tiles& set) {
        return static_cast<float>(w) / static_cast<float>(set.w);
    };
    // Shrinking (the camera pulls back): tiles are made ahead, for a size a little smaller than the
    // one wanted, so each set made stays of use for some frames, drawn enlarged, rather than being
    // too large (and too many) by the time it is in.
    const bool shrinking = d.lastW > 0 && w < d.lastW;
    d.lastW = w;
    if (exact(d.shown)) {
        unuseTiles(s, d.next);
        requestTiles(s, *d.shown, left, top, 1.0f);
        return d.shown;
    }
    // A set being made for another size is finished while it is no larger than drawn and closer to
    // the size wanted now than the set shown; the size wanted now follows once it is in. A set larger
    // than drawn is dropped: on the screen it would ask for ever more tiles as the image shrinks.
    auto off = [&](const SpriteSource::Tiles* set) { return std::fabs(std::log(scaleOf(*set))); };
    if (d.next && (wait_ || d.next->w > w || (d.shown && off(d.next) >= off(d.shown)))) unuseTiles(s, d.next);
    if (!d.next) {
        const float ahead = shrinking && !wait_ ? kShrinkAhead : 1.0f;
        d.next = useTiles(s, std::max(1, static_cast<int>(std::lround(static_cast<float>(w) * ahead))),
                          std::max(1, static_cast<int>(std::lround(static_cast<float>(h) * ahead))), tint,
                          ahead < 1.0f);
    }
    if (requestTiles(s, *d.next, left, top, scaleOf(*d.next))) {
        unuseTiles(s, d.shown);
        d.shown = d.next;
        d.next = nullptr;
    } else if (d.shown) {
        // Only the tiles it has: the set shown is of another size, so tiles made for it now would
        // soon be of no use, and a set far larger than drawn would ask for thousands of them.
        markUsed(*d.shown, left, top, scaleOf(*d.shown));
    }
    return d.shown;
}

const SpriteSource::Tiles* SpriteCache::coarseTiles(SpriteSource& s, Uint32 tint) {
    if (s.missing || !s.vector) return nullptr;
    auto it =
        std::find_if(s.coarse.begin(), s.coarse.end(), [&](const auto& set) { return set->tint == tint; });
    if (it == s.coarse.end()) {
        // Half the screen's longer side: it is seen only scaled up, under tiles still being made.
        const int side = std::clamp(std::max(screenW_, screenH_) / 2, kCoarseTile, kCoarse);
        float k = static_cast<float>(side) / std::max(s.width, s.height);
        auto made = std::make_unique<SpriteSource::Tiles>();
        made->w = std::max(1, static_cast<int>(std::lround(s.width * k)));
        made->h = std::max(1, static_cast<int>(std::lround(s.height * k)));
        // Smaller tiles than the fine ones: more of them lie wholly inside an image's opaque part,
        // and a scaled opaque copy costs an eighth of a scaled blended one on the software renderer.
        made->side = kCoarseTile;
        made->tint = tint;
        s.coarse.push_back(std::move(made));
        it = s.coarse.end() - 1;
    }
    SpriteSource::Tiles& coarse = **it;
    // Placed so that the whole set lies on the screen: every tile is asked for, and kept.
    const float fit = std::min(static_cast<float>(screenW_) / static_cast<float>(coarse.w),
                               static_cast<float>(screenH_) / static_cast<float>(coarse.h));
    // Ahead of need, unless nothing else of the image can be shown yet in this colour.
    const bool shown = std::any_of(s.drawings.begin(), s.drawings.end(),
                                   [&](const auto& d) { return d.tint == tint && d.shown; });
    requestTiles(s, coarse, 0.0f, 0.0f, std::min(1.0f, fit * 0.999f), !shown);
    return &coarse;
}

void SpriteCache::markUsed(SpriteSource::Tiles& set, float left, float top, float scale) {
    const float step = static_cast<float>(set.side) * scale;
    for (auto& [at, tile] : set.tiles) {
        float x = left + static_cast<float>(at.first) * step, y = top + static_cast<float>(at.second) * step;
        if (tile.made && x + step >= 0 && y + step >= 0 && x <= static_cast<float>(screenW_) &&
            y <= static_cast<float>(screenH_))
            tile.lastUsed = frame_;
    }
}

bool SpriteCache::requestTiles(SpriteSource& s, SpriteSource::Tiles& set, float left, float top, float scale,
                               bool urgent) {
    // Tiles as placed on the screen now: side * scale pixels apart from the image's top left.
    const int side = set.side;
    const float step = static_cast<float>(side) * scale;
    const int columns = (set.w + side - 1) / side, rows = (set.h + side - 1) / side;
    const float sw = static_cast<float>(screenW_), sh = static_cast<float>(screenH_);
    auto range = [&](float from, float to, float origin, int count, int& first, int& last) {
        first = std::max(0, static_cast<int>(std::floor((from - origin) / step)));
        last = std::min(count - 1, static_cast<int>(std::floor((to - origin) / step)));
    };
    const float m = static_cast<float>(kTileMargin);
    int i0, i1, j0, j1, v0, v1, u0, u1;
    range(-m, sw + m, left, columns, i0, i1);
    range(-m, sh + m, top, rows, j0, j1);
    // An image no larger than the screen (a panel) comes on screen whole, often sliding in from
    // off it: all its tiles are asked for, so none is missing when it arrives.
    if (static_cast<float>(set.w) * scale <= sw && static_cast<float>(set.h) * scale <= sh) {
        i0 = j0 = 0;
        i1 = columns - 1;
        j1 = rows - 1;
    }
    range(0, sw - 1, left, columns, u0, u1);
    range(0, sh - 1, top, rows, v0, v1);
    bool complete = true;
    std::vector<std::pair<int, int>> wanted;
    for (int j = j0; j <= j1; ++j)
        for (int i = i0; i <= i1; ++i) {
            bool onScreen = i >= u0 && i <= u1 && j >= v0 && j <= v1;
            auto it = set.tiles.find({i, j});
            if (it != set.tiles.end()) {
                if (it->second.made)
                    it->second.lastUsed = frame_;
                else if (onScreen)
                    complete = false;
                continue;
            }
            if (onScreen) complete = false;
            RasterWorker::Job job;
            job.svg = s.data;
            job.imageW = s.width;
            job.imageH = s.height;
            job.w = std::min(side, set.w - i * side);
            job.h = std::min(side, set.h - j * side);
            const float kx = s.width / static_cast<float>(set.w), ky = s.height / static_cast<float>(set.h);
            job.x0 = static_cast<float>(i * side) * kx;
            job.x1 = static_cast<float>(i * side + job.w) * kx;
            job.y0 = static_cast<float>(j * side) * ky;
            job.y1 = static_cast<float>(j * side + job.h) * ky;
            job.urgent = onScreen && urgent;
            job.tint = set.tint;
            job.regions = true;
            SpriteSource::Tiles::Tile& tile = set.tiles[{i, j}];
            if (wait_) {
                RasterWorker::Done d = RasterWorker::rasterise(job);
                targets_[0] = {&s, &set, {i, j}};
                upload(d);
                continue;
            }
            tile.making = worker_.submit(std::move(job));
            targets_[tile.making] = {&s, &set, {i, j}};
        }
    return complete || wait_;
}

void SpriteCache::dropTiles(std::unique_ptr<SpriteSource::Tiles>& set) {
    if (!set) return;
    for (auto& [at, tile] : set->tiles) {
        releaseTile(tile);
        if (tile.making) {
            worker_.cancel(tile.making);
            targets_.erase(tile.making);
        }
    }
    set.reset();
}

SDL_Texture* SpriteCache::toTexture(SDL_Surface* surface, bool opaque) {
    return toTexture(*surface, {0, 0, surface->w, surface->h}, SDL_PIXELFORMAT_ARGB8888, opaque);
}

SDL_Texture* SpriteCache::toTexture(const SDL_Surface& surface, const SDL_Rect& part, Uint32 format,
                                    bool opaque) {
    SDL_Texture* t = SDL_CreateTexture(renderer_, format, SDL_TEXTUREACCESS_STATIC, part.w, part.h);
    if (!t) return nullptr;
    // Both formats keep their colours in the same bytes: one without alpha ignores its alpha byte.
    const auto* pixels = static_cast<const Uint8*>(surface.pixels) + part.y * surface.pitch + part.x * 4;
    if (SDL_UpdateTexture(t, nullptr, pixels, surface.pitch) != 0) {
        SDL_DestroyTexture(t);
        return nullptr;
    }
    SDL_SetTextureBlendMode(t, opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    return t;
}

void SpriteCache::setScreenFormat(Uint32 format) {
    // Opaque texels go straight into a screen of this format: four bytes a pixel, the colours where
    // ARGB8888 has them, no alpha.
    solidFormat_ = SDL_PIXELFORMAT_ARGB8888;
    int bpp = 0;
    Uint32 r = 0, g = 0, b = 0, a = 0;
    if (SDL_PixelFormatEnumToMasks(format, &bpp, &r, &g, &b, &a) && bpp == 32 && r == 0xff0000u &&
        g == 0xff00u && b == 0xffu && a == 0)
        solidFormat_ = format;
}

SDL_Texture* SpriteCache::solidTexture(Uint32 rgb, int side) {
    if (solidFormat_ == SDL_PIXELFORMAT_ARGB8888 || side <= 0) return nullptr;
    SDL_Texture* t = SDL_CreateTexture(renderer_, solidFormat_, SDL_TEXTUREACCESS_STATIC, side, side);
    if (!t) return nullptr;
    std::vector<Uint32> pixels(static_cast<std::size_t>(side) * static_cast<std::size_t>(side),
                               0xff000000u | rgb);
    if (SDL_UpdateTexture(t, nullptr, pixels.data(), side * 4) != 0) {
        SDL_DestroyTexture(t);
        return nullptr;
    }
    return t;
}

bool SpriteCache::makeTile(SpriteSource::Tiles::Tile& tile, RasterWorker::Done& d) {
    tile.parts.clear();
    tile.bytes = 0;
    if (d.regions.empty()) return true;
    if (d.solid) {
        tile.texture = nullptr;
        tile.parts.push_back({{0, 0, d.surface->w, d.surface->h}, nullptr, true, true, d.color});
        return true;
    }
    const SDL_Surface& s = *d.surface;
    const bool solid = std::any_of(d.regions.begin(), d.regions.end(), [](auto& r) { return r.opaque; });
    // On the software renderer the opaque parts come from a texture without alpha, and the
    // translucent ones each from a texture of their own; elsewhere all from one.
    const bool split = exact_ && solid && solidFormat_ != SDL_PIXELFORMAT_ARGB8888;
    tile.texture = toTexture(s, {0, 0, s.w, s.h},
                             split ? solidFormat_ : static_cast<Uint32>(SDL_PIXELFORMAT_ARGB8888), d.opaque);
    if (!tile.texture) return false;
    tile.bytes = bytesOf(s.w, s.h);
    for (const RasterWorker::Region& r : d.regions) {
        SpriteSource::Tiles::Part part{{r.x, r.y, r.w, r.h}, nullptr, r.opaque};
        if (split && !r.opaque) {
            part.texture = toTexture(s, part.rect, SDL_PIXELFORMAT_ARGB8888, false);
            if (!part.texture) return false;
            tile.bytes += bytesOf(r.w, r.h);
        }
        tile.parts.push_back(part);
    }
    return true;
}

void SpriteCache::releaseTile(SpriteSource::Tiles::Tile& tile) {
    release(tile.texture);
    tile.texture = nullptr;
    for (auto& part : tile.parts)
        release(part.texture);
    tile.parts.clear();
    bytes_ -= tile.bytes;
    tile.bytes = 0;
}

void SpriteCache::release(SDL_Texture* texture) {
    if (texture) SDL_DestroyTexture(texture);
}

void SpriteCache::releaseRaster(SpriteSource::Raster& r) {
    release(r.texture);
    bytes_ -= bytesOf(r.w, r.h);
    if (r.atlas) {
        release(r.atlas);
        bytes_ -= r.atlasBytes;
    }
    if (r.makingAtlas) {
        worker_.cancel(r.makingAtlas);
        targets_.erase(r.makingAtlas);
    }
}

void SpriteCache::upload(RasterWorker::Done& d) {
    auto it = targets_.find(d.ticket);
    if (it == targets_.end()) {
        // A job whose target went while it was being made.
        if (d.surface) SDL_FreeSurface(d.surface);
        return;
    }
    Target target = it->second;
    targets_.erase(it);
    SpriteSource& s = *target.source;
    if (target.set) {
        // A tile: its textures, if any of it shows.
        auto tile = target.set->tiles.find(target.tile);
        bool ok = d.surface != nullptr;
        if (ok && tile != target.set->tiles.end()) {
            releaseTile(tile->second);
            ok = makeTile(tile->second, d);
            bytes_ += tile->second.bytes;
            tile->second.making = 0;
            tile->second.made = true;
            tile->second.lastUsed = frame_;
        }
        if (!ok && !s.missing) {
            logWarning("sprite '" + s.path + "' could not be drawn (" +
                       (d.error.empty() ? SDL_GetError() : d.error) + "); it is not drawn");
            s.missing = true;
        }
        if (d.surface) SDL_FreeSurface(d.surface);
        d.surface = nullptr;
        return;
    }
    SDL_Texture* t = d.surface ? toTexture(d.surface, false) : nullptr;
    if (!t && !s.missing) {
        logWarning("sprite '" + s.path + "' could not be drawn (" +
                   (d.error.empty() ? SDL_GetError() : d.error) + "); it is not drawn");
        s.missing = true;
    }
    if (target.strip) {
        auto strip = std::find_if(s.strips.begin(), s.strips.end(),
                                  [&](const SpriteSource::Strip& k) { return k.making == d.ticket; });
        if (strip != s.strips.end()) {
            strip->making = 0;
            if (t && d.pieces.size() == strip->sides.size()) {
                strip->texture = t;
                strip->pieces = std::move(d.pieces);
                strip->bytes = bytesOf(d.surface->w, d.surface->h);
                strip->lastUsed = frame_;
                bytes_ += strip->bytes;
                t = nullptr;
            }
        }
        release(t);
    } else if (target.atlas) {
        auto r = std::find_if(s.rasters.begin(), s.rasters.end(), [&](const SpriteSource::Raster& r) {
            return r.w == target.w && r.h == target.h;
        });
        if (r != s.rasters.end() && t && d.pieces.size() == static_cast<std::size_t>(kTurns)) {
            r->atlas = t;
            r->turns = kTurns;
            r->cell = RasterWorker::atlasCell(r->w, r->h);
            r->pieces = std::make_shared<const std::vector<RasterWorker::Piece>>(std::move(d.pieces));
            r->atlasBytes = bytesOf(d.surface->w, d.surface->h);
            r->makingAtlas = 0;
            bytes_ += r->atlasBytes;
        } else {
            if (r != s.rasters.end()) r->makingAtlas = 0;
            release(t);
        }
    } else {
        if (s.making == d.ticket) s.making = 0;
        if (t) {
            // The rasters this one replaces, out of use since the last frames, go now.
            std::erase_if(s.rasters, [&](SpriteSource::Raster& r) {
                if (frame_ - r.lastUsed < 2) return false;
                releaseRaster(r);
                return true;
            });
            SpriteSource::Raster r;
            r.texture = t;
            r.w = d.surface->w;
            r.h = d.surface->h;
            r.lastUsed = r.made = frame_;
            r.opaque = d.opaque;
            r.tint = target.tint;
            s.rasters.push_back(r);
            bytes_ += bytesOf(d.surface->w, d.surface->h);
        }
    }
    if (d.surface) SDL_FreeSurface(d.surface);
    d.surface = nullptr;
}

void SpriteCache::beginFrame() {
    worker_.collect(finished_);
    std::size_t uploaded = 0, n = 0;
    for (; n < finished_.size() && (n == 0 || uploaded < kUploadBytesPerFrame || wait_); ++n) {
        if (finished_[n].surface) uploaded += bytesOf(finished_[n].surface->w, finished_[n].surface->h);
        upload(finished_[n]);
    }
    finished_.erase(finished_.begin(), finished_.begin() + static_cast<std::ptrdiff_t>(n));
}

void SpriteCache::finish() {
    worker_.wait();
    worker_.collect(finished_);
    for (auto& d : finished_)
        upload(d);
    finished_.clear();
}

void SpriteCache::finishUrgent(std::chrono::milliseconds limit) {
    worker_.waitUrgent(limit);
    worker_.collect(finished_);
    for (auto& d : finished_)
        upload(d);
    finished_.clear();
}

void SpriteCache::endFrame() {
    ++frame_;
    bool over = bytes_ > budget_;
    // The age check runs once a second; the budget whenever it is passed.
    if (frame_ % 60 != 0 && !over) return;
    struct Held {
        unsigned lastUsed;
        SpriteSource* source;
        SpriteSource::Tiles* set;
        std::pair<int, int> tile;
        SDL_Texture* texture;
    };
    std::vector<Held> held;
    for (auto& [path, s] : sources_) {
        if (!s->vector) continue;
        std::erase_if(s->rasters, [&](SpriteSource::Raster& r) {
            if (frame_ - r.lastUsed <= kKeepFrames) return false;
            releaseRaster(r);
            return true;
        });
        std::erase_if(s->strips, [&](SpriteSource::Strip& k) {
            if (frame_ - k.lastUsed <= kKeepFrames) return false;
            release(k.texture);
            bytes_ -= k.bytes;
            if (k.making) {
                worker_.cancel(k.making);
                targets_.erase(k.making);
            }
            return true;
        });
        // Drawings no one has drawn for a while (their component gone, or hidden) let their sets go.
        std::vector<Uint32> gone;
        SpriteSource& source = *s;
        std::erase_if(s->drawings, [&](SpriteSource::Drawing& d) {
            if (frame_ - d.lastDrawn <= kKeepFrames) return false;
            unuseTiles(source, d.shown);
            unuseTiles(source, d.next);
            gone.push_back(d.tint);
            return true;
        });
        for (Uint32 tint : gone)
            dropCoarseUnlessDrawn(*s, tint);
        for (auto* sets : {&s->sets, &s->coarse})
            for (auto& owned : *sets) {
                SpriteSource::Tiles* set = owned.get();
                for (auto it = set->tiles.begin(); it != set->tiles.end();) {
                    SpriteSource::Tiles::Tile& tile = it->second;
                    if (tile.made && frame_ - tile.lastUsed > kKeepFrames) {
                        releaseTile(tile);
                        it = set->tiles.erase(it);
                        continue;
                    }
                    if (tile.bytes > 0)
                        held.push_back({tile.lastUsed, s.get(), set, it->first, tile.texture});
                    ++it;
                }
            }
        if (over)
            for (auto& r : s->rasters)
                held.push_back({r.lastUsed, s.get(), nullptr, {0, 0}, r.texture});
    }
    if (bytes_ <= budget_) return;
    // Past the budget: the least recently drawn go first, never what the last frame drew.
    std::sort(held.begin(), held.end(), [](const Held& a, const Held& b) { return a.lastUsed < b.lastUsed; });
    for (const Held& h : held) {
        if (bytes_ <= budget_ || frame_ - h.lastUsed < 2) break;
        if (h.set) {
            auto it = h.set->tiles.find(h.tile);
            releaseTile(it->second);
            h.set->tiles.erase(it);
        } else {
            std::erase_if(h.source->rasters, [&](SpriteSource::Raster& r) {
                if (r.texture != h.texture) return false;
                releaseRaster(r);
                return true;
            });
        }
    }
}

} // namespace engine
