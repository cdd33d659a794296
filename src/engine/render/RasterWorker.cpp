#include "engine/render/RasterWorker.h"

#include <SDL2/SDL_image.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace engine {

namespace {

/// Removes the attribute `name="..."` from an element's opening tag, if there.
void removeAttribute(std::string& head, const char* name) {
    std::string key = std::string(" ") + name + "=\"";
    auto at = head.find(key);
    if (at == std::string::npos) return;
    auto end = head.find('"', at + key.size());
    if (end == std::string::npos) return;
    head.erase(at, end + 1 - at);
}

/// The SVG with its root element showing only the part (x0, y0)-(x1, y1) of the image, in the image's
/// own pixels, stretched over `w` x `h` pixels: the same drawing, another view box.
std::string viewOf(const std::string& svg, const RasterWorker::Job& job) {
    auto start = svg.find("<svg");
    auto end = start == std::string::npos ? std::string::npos : svg.find('>', start);
    if (end == std::string::npos) return svg;
    std::string head = svg.substr(start, end - start);
    for (char& c : head)
        if (c == '\n' || c == '\t' || c == '\r') c = ' ';
    // The view box in the drawing's own units; without one the image's pixels are its units.
    float box[4] = {0, 0, job.imageW, job.imageH};
    if (auto vb = head.find(" viewBox=\""); vb != std::string::npos) {
        const char* p = head.c_str() + vb + 10;
        for (float& v : box) {
            char* next = nullptr;
            v = std::strtof(p, &next);
            p = next;
            while (*p == ',' || *p == ' ')
                ++p;
        }
    }
    float kx = box[2] / job.imageW, ky = box[3] / job.imageH;
    for (const char* a : {"width", "height", "viewBox", "preserveAspectRatio"})
        removeAttribute(head, a);
    char view[256];
    std::snprintf(view, sizeof view,
                  " width=\"%d\" height=\"%d\" viewBox=\"%.6f %.6f %.6f %.6f\" preserveAspectRatio=\"none\"", job.w,
                  job.h, box[0] + job.x0 * kx, box[1] + job.y0 * ky, (job.x1 - job.x0) * kx, (job.y1 - job.y0) * ky);
    head += view;
    return svg.substr(0, start) + head + svg.substr(end);
}

} // namespace

RasterWorker::RasterWorker() : thread_([this] { run(); }) {}

RasterWorker::~RasterWorker() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
        urgent_.clear();
        ahead_.clear();
    }
    wake_.notify_all();
    thread_.join();
    for (Done& d : done_)
        if (d.surface) SDL_FreeSurface(d.surface);
}

std::uint64_t RasterWorker::submit(Job job) {
    std::uint64_t ticket;
    {
        std::lock_guard lock(mutex_);
        ticket = next_++;
        (job.urgent ? urgent_ : ahead_).push_back({ticket, std::move(job)});
    }
    wake_.notify_one();
    return ticket;
}

void RasterWorker::cancel(std::uint64_t ticket) {
    std::lock_guard lock(mutex_);
    for (auto* q : {&urgent_, &ahead_})
        std::erase_if(*q, [&](const Queued& j) { return j.ticket == ticket; });
    if (urgent_.empty() && ahead_.empty() && !busy_) idle_.notify_all();
}

void RasterWorker::collect(std::vector<Done>& out) {
    std::lock_guard lock(mutex_);
    for (Done& d : done_)
        out.push_back(std::move(d));
    done_.clear();
}

void RasterWorker::wait() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [&] { return urgent_.empty() && ahead_.empty() && !busy_; });
}

std::size_t RasterWorker::pending() const {
    std::lock_guard lock(mutex_);
    return urgent_.size() + ahead_.size() + (busy_ ? 1 : 0);
}

void RasterWorker::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stop_ || !urgent_.empty() || !ahead_.empty(); });
        if (stop_) return;
        auto& queue = urgent_.empty() ? ahead_ : urgent_;
        Queued q = std::move(queue.front());
        queue.pop_front();
        busy_ = true;
        lock.unlock();
        Done d = rasterise(q.job);
        d.ticket = q.ticket;
        lock.lock();
        busy_ = false;
        done_.push_back(std::move(d));
        if (urgent_.empty() && ahead_.empty()) idle_.notify_all();
    }
}

RasterWorker::Done RasterWorker::rasterise(const Job& job) {
    Done d;
    if (!job.svg || job.w <= 0 || job.h <= 0) {
        d.error = "nothing to rasterise";
        return d;
    }
    bool whole = job.x1 <= job.x0 || job.y1 <= job.y0;
    std::string part;
    const std::string* text = job.svg.get();
    if (!whole) {
        part = viewOf(*job.svg, job);
        text = &part;
    }
    SDL_RWops* io = SDL_RWFromConstMem(text->data(), static_cast<int>(text->size()));
    SDL_Surface* made = io ? IMG_LoadSizedSVG_RW(io, job.w, job.h) : nullptr;
    if (io) SDL_RWclose(io);
    // In the format the renderers draw from, converted here rather than at upload on the main thread.
    SDL_Surface* surface = made ? SDL_ConvertSurfaceFormat(made, SDL_PIXELFORMAT_ARGB8888, 0) : nullptr;
    if (!surface) d.error = SDL_GetError();
    if (made) SDL_FreeSurface(made);
    if (!surface) return d;
    bool opaque = true;
    for (int y = 0; y < surface->h && opaque; ++y) {
        const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(surface->pixels) + y * surface->pitch);
        for (int x = 0; x < surface->w; ++x)
            if ((row[x] >> 24) != 0xff) {
                opaque = false;
                break;
            }
    }
    d.surface = surface;
    d.opaque = opaque;
    return d;
}

} // namespace engine
