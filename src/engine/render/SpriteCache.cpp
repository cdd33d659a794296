#include "engine/render/SpriteCache.h"

#include "engine/core/Log.h"
#include "engine/scene/Assets.h"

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

/// A length attribute of the <svg> element ("600", "600px"), or 0.
float svgAttribute(const std::string& head, const char* name) {
    std::string key = std::string(" ") + name + "=\"";
    auto at = head.find(key);
    if (at == std::string::npos) return 0.0f;
    return std::strtof(head.c_str() + at + key.size(), nullptr);
}

/// The size an SVG declares: width and height, else the viewBox.
bool svgSize(const std::string& text, float& w, float& h) {
    auto start = text.find("<svg");
    if (start == std::string::npos) return false;
    auto end = text.find('>', start);
    std::string head = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    for (char& c : head)
        if (c == '\n' || c == '\t' || c == '\r') c = ' ';
    w = svgAttribute(head, "width");
    h = svgAttribute(head, "height");
    if (w > 0.0f && h > 0.0f) return true;
    auto vb = head.find(" viewBox=\"");
    if (vb == std::string::npos) return false;
    float box[4] = {0, 0, 0, 0};
    const char* p = head.c_str() + vb + 10;
    for (float& v : box) {
        char* next = nullptr;
        v = std::strtof(p, &next);
        p = next;
        while (*p == ',' || *p == ' ')
            ++p;
    }
    w = box[2];
    h = box[3];
    return w > 0.0f && h > 0.0f;
}

SDL_Texture* toTexture(SDL_Renderer* r, SDL_Surface* surface) {
    SDL_Texture* t = SDL_CreateTextureFromSurface(r, surface);
    if (t) SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    return t;
}

} // namespace

SpriteCache::SpriteCache(SDL_Renderer* renderer) : renderer_(renderer), id_(nextCacheId()) {}

SpriteCache::~SpriteCache() {
    for (auto& [path, s] : sources_)
        for (auto& r : s->rasters)
            if (r.texture) SDL_DestroyTexture(r.texture);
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
        logWarning("sprite '" + s.path + "' not found under the assets; it is not drawn");
        s.missing = true;
        return;
    }
    std::ifstream in(*file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    s.data = bytes.str();
    std::string ext = file->extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    s.vector = ext == ".svg";
    if (s.vector) {
        if (!svgSize(s.data, s.width, s.height)) {
            logWarning("sprite '" + s.path + "' declares no width and height or viewBox; it is not drawn");
            s.missing = true;
        }
        return;
    }
    SDL_RWops* rw = SDL_RWFromConstMem(s.data.data(), static_cast<int>(s.data.size()));
    SDL_Surface* surface = rw ? IMG_Load_RW(rw, 1) : nullptr;
    SDL_Texture* t = surface ? toTexture(renderer_, surface) : nullptr;
    if (!t) {
        logWarning("sprite '" + s.path + "' could not be read (" + SDL_GetError() + "); it is not drawn");
        s.missing = true;
    } else {
        s.width = static_cast<float>(surface->w);
        s.height = static_cast<float>(surface->h);
        s.rasters.push_back({t, surface->w, surface->h, frame_});
    }
    if (surface) SDL_FreeSurface(surface);
    s.data.clear();
}

const SpriteSource::Raster* SpriteCache::raster(SpriteSource& s, float w, float h) {
    if (s.missing) return nullptr;
    if (!s.vector) {
        if (s.rasters.empty()) return nullptr;
        s.rasters.front().lastUsed = frame_;
        return &s.rasters.front();
    }
    // The scale that covers the wanted size in both directions, in whole pixels of the longer side.
    float k = std::max(w / s.width, h / s.height);
    float longest = std::max(s.width, s.height);
    float want = std::clamp(std::ceil(k * longest), 1.0f, static_cast<float>(kMaxRaster));
    SpriteSource::Raster* best = nullptr;
    float bestError = 0.0f;
    for (auto& r : s.rasters) {
        float ratio = static_cast<float>(std::max(r.w, r.h)) / want;
        if (ratio < 0.8f || ratio > 1.25f) continue;
        float error = std::fabs(std::log(ratio));
        if (!best || error < bestError) {
            best = &r;
            bestError = error;
        }
    }
    if (!best) {
        float scale = want / longest;
        int rw = std::max(1, static_cast<int>(std::lround(s.width * scale)));
        int rh = std::max(1, static_cast<int>(std::lround(s.height * scale)));
        SDL_RWops* io = SDL_RWFromConstMem(s.data.data(), static_cast<int>(s.data.size()));
        SDL_Surface* surface = io ? IMG_LoadSizedSVG_RW(io, rw, rh) : nullptr;
        if (io) SDL_RWclose(io);
        SDL_Texture* t = surface ? toTexture(renderer_, surface) : nullptr;
        if (!t) {
            logWarning("sprite '" + s.path + "' could not be drawn (" + SDL_GetError() +
                       "); it is not drawn");
            if (surface) SDL_FreeSurface(surface);
            s.missing = true;
            return nullptr;
        }
        s.rasters.push_back({t, surface->w, surface->h, frame_});
        SDL_FreeSurface(surface);
        best = &s.rasters.back();
    }
    best->lastUsed = frame_;
    return best;
}

void SpriteCache::endFrame() {
    ++frame_;
    // About ten seconds at 60 frames a second; the check itself runs once a second.
    constexpr unsigned kKeepFrames = 600;
    if (frame_ % 60 != 0) return;
    for (auto& [path, s] : sources_) {
        if (!s->vector) continue;
        std::erase_if(s->rasters, [&](const SpriteSource::Raster& r) {
            if (frame_ - r.lastUsed <= kKeepFrames) return false;
            SDL_DestroyTexture(r.texture);
            return true;
        });
    }
}

} // namespace engine
