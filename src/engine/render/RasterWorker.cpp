#include "engine/render/RasterWorker.h"

#include "engine/render/SvgHead.h"

#include <SDL2/SDL_image.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <system_error>
#ifdef __GLIBC__
#include <malloc.h>
#endif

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
    SvgHead::spaceOut(head);
    // The view box in the drawing's own units; without one the image's pixels are its units.
    float box[4] = {0, 0, job.imageW, job.imageH};
    SvgHead::viewBox(head, box);
    float kx = box[2] / job.imageW, ky = box[3] / job.imageH;
    for (const char* a : {"width", "height", "viewBox", "preserveAspectRatio"})
        removeAttribute(head, a);
    char view[256];
    std::snprintf(view, sizeof view,
                  " width=\"%d\" height=\"%d\" viewBox=\"%.6f %.6f %.6f %.6f\" preserveAspectRatio=\"none\"",
                  job.w, job.h, box[0] + job.x0 * kx, box[1] + job.y0 * ky, (job.x1 - job.x0) * kx,
                  (job.y1 - job.y0) * ky);
    head += view;
    return svg.substr(0, start) + head + svg.substr(end);
}

} // namespace

RasterWorker::RasterWorker(bool threaded) {
    if (threaded) {
        try {
            const unsigned cores = std::thread::hardware_concurrency();
            const unsigned n = std::clamp(cores > 1 ? cores - 1 : 1u, 1u, kMaxThreads);
            for (unsigned i = 0; i < n; ++i)
                threads_.emplace_back([this, i] { run(i); });
        } catch (const std::system_error&) {
            // No threads here: the jobs are done on the calling thread.
        }
    }
#ifdef __GLIBC__
    // Rasters are large buffers made on this thread and freed on the drawing one. glibc raises its
    // threshold for giving such buffers their own mapping each time one is freed, and from then on
    // keeps them in the heaps of the threads that made them, where freed ones fragment and resident
    // memory grows (5 MB over ten drawn minutes at 1080x1920, 14 MB above the figure with this). A
    // fixed threshold hands every buffer from 128 KiB back to the system when it is freed.
    static std::once_flag fixed;
    std::call_once(fixed, [] { mallopt(M_MMAP_THRESHOLD, 128 * 1024); });
#endif
}

RasterWorker::~RasterWorker() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
        urgent_.clear();
        ahead_.clear();
    }
    wake_.notify_all();
    for (std::thread& t : threads_)
        t.join();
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
    if (threads_.empty()) runHere(false);
    std::lock_guard lock(mutex_);
    for (Done& d : done_)
        out.push_back(std::move(d));
    done_.clear();
}

void RasterWorker::wait() {
    if (threads_.empty()) runHere(true);
    std::unique_lock lock(mutex_);
    ++waiting_;
    wake_.notify_all();
    idle_.wait(lock, [&] { return urgent_.empty() && ahead_.empty() && !busy_; });
    --waiting_;
}

bool RasterWorker::waitUrgent(std::chrono::milliseconds limit) {
    if (threads_.empty()) {
        runHere(false);
        return true;
    }
    std::unique_lock lock(mutex_);
    ++waiting_;
    wake_.notify_all();
    const bool done = idle_.wait_for(lock, limit, [&] { return urgent_.empty() && !busyUrgent_; });
    --waiting_;
    return done;
}

std::size_t RasterWorker::pending() const {
    std::lock_guard lock(mutex_);
    return urgent_.size() + ahead_.size() + static_cast<std::size_t>(busy_);
}

void RasterWorker::runHere(bool all) {
    std::unique_lock lock(mutex_);
    bool aheadDone = false;
    while (!urgent_.empty() || (!ahead_.empty() && (all || !aheadDone))) {
        aheadDone = aheadDone || urgent_.empty();
        auto& queue = urgent_.empty() ? ahead_ : urgent_;
        Queued q = std::move(queue.front());
        queue.pop_front();
        lock.unlock();
        Done d = rasterise(q.job);
        d.ticket = q.ticket;
        lock.lock();
        done_.push_back(std::move(d));
    }
}

void RasterWorker::run(unsigned index) {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] {
            return stop_ || ((index == 0 || waiting_ > 0) && (!urgent_.empty() || !ahead_.empty()));
        });
        if (stop_) return;
        auto& queue = urgent_.empty() ? ahead_ : urgent_;
        Queued q = std::move(queue.front());
        queue.pop_front();
        ++busy_;
        busyUrgent_ += q.job.urgent;
        lock.unlock();
        Done d = rasterise(q.job);
        d.ticket = q.ticket;
        lock.lock();
        --busy_;
        busyUrgent_ -= q.job.urgent;
        done_.push_back(std::move(d));
        if (q.job.urgent && urgent_.empty() && !busyUrgent_) idle_.notify_all();
        if (urgent_.empty() && ahead_.empty() && !busy_) {
            idle_.notify_all();
            lock.unlock();
            trimIfDue();
            lock.lock();
        }
    }
}

void RasterWorker::trimIfDue() {
#ifdef __GLIBC__
    // Rasterising leaves many small freed blocks scattered through the heaps (the drawing thread frees
    // what this one made), and glibc gives back only the free memory at a heap's top: ten drawn minutes
    // kept 3-4 MB more resident at 540x960 while the live heap stayed flat. Handing the free pages back
    // once the queue runs dry keeps it at about 1 MB. It takes 0.3-0.7 ms, on this thread, at most
    // once in kTrimEvery.
    const auto now = std::chrono::steady_clock::now();
    {
        std::lock_guard lock(mutex_);
        if (now - lastTrim_ < kTrimEvery) return;
        lastTrim_ = now;
    }
    malloc_trim(0);
#endif
}

int RasterWorker::atlasCell(int w, int h) {
    return static_cast<int>(std::ceil(std::hypot(static_cast<float>(w), static_cast<float>(h)))) + 2;
}

namespace {

/// The SVG drawn turned clockwise by `degrees` about the centre of its w x h raster, centred in a
/// square of `cell` pixels: the drawing in a turned group, the view box widened to the square.
std::string turnedOf(const std::string& svg, const RasterWorker::Job& job, float degrees, int cell) {
    auto start = svg.find("<svg");
    auto end = start == std::string::npos ? std::string::npos : svg.find('>', start);
    auto close = svg.rfind("</svg>");
    if (end == std::string::npos || close == std::string::npos || close < end) return svg;
    // A view of the image's own pixels, widened around its centre to a square of `cell` raster pixels.
    RasterWorker::Job view = job;
    const float k = job.imageW / static_cast<float>(job.w);
    const float half = 0.5f * static_cast<float>(cell) * k;
    const float cx = 0.5f * job.imageW, cy = 0.5f * job.imageH;
    view.x0 = cx - half;
    view.x1 = cx + half;
    view.y0 = cy - half;
    view.y1 = cy + half;
    view.w = view.h = cell;
    std::string head = viewOf(svg.substr(0, end + 1), view);
    std::string body = svg.substr(end + 1, close - end - 1);
    // Turned about the view box's centre, in its own units (they may differ from the image's pixels).
    float box[4] = {0, 0, 0, 0};
    SvgHead::viewBox(head, box);
    char group[160];
    std::snprintf(group, sizeof group, "<g transform=\"rotate(%.4f %.6f %.6f)\">", degrees,
                  box[0] + 0.5f * box[2], box[1] + 0.5f * box[3]);
    return head + group + body + "</g></svg>";
}

SDL_Surface* rasteriseText(const std::string& text, int w, int h, std::string& error) {
    SDL_RWops* io = SDL_RWFromConstMem(text.data(), static_cast<int>(text.size()));
    SDL_Surface* made = io ? IMG_LoadSizedSVG_RW(io, w, h) : nullptr;
    if (io) SDL_RWclose(io);
    // In the format the renderers draw from, converted here rather than at upload on the main thread.
    SDL_Surface* surface = made ? SDL_ConvertSurfaceFormat(made, SDL_PIXELFORMAT_ARGB8888, 0) : nullptr;
    if (!surface) error = SDL_GetError();
    if (made) SDL_FreeSurface(made);
    return surface;
}

/// Multiplies every texel's colour by `rgb` (0xRRGGBB) and its alpha by `alpha`.
void multiply(SDL_Surface& surface, Uint32 rgb, Uint32 alpha) {
    if (rgb == 0xffffff && alpha == 255) return;
    const Uint32 tr = rgb >> 16 & 0xff, tg = rgb >> 8 & 0xff, tb = rgb & 0xff;
    for (int y = 0; y < surface.h; ++y) {
        auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(surface.pixels) + y * surface.pitch);
        for (int x = 0; x < surface.w; ++x) {
            Uint32 p = row[x];
            Uint32 r = (p >> 16 & 0xff) * tr / 255, g = (p >> 8 & 0xff) * tg / 255, b = (p & 0xff) * tb / 255,
                   a = (p >> 24) * alpha / 255;
            row[x] = a << 24 | r << 16 | g << 8 | b;
        }
    }
}

/// The smallest rectangle of `surface` holding every texel that is not wholly transparent (empty when
/// there is none).
SDL_Rect visiblePart(const SDL_Surface& surface) {
    int x0 = surface.w, y0 = surface.h, x1 = -1, y1 = -1;
    for (int y = 0; y < surface.h; ++y) {
        const auto* row =
            reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(surface.pixels) + y * surface.pitch);
        for (int x = 0; x < surface.w; ++x)
            if (row[x] >> 24) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
    }
    if (x1 < x0) return {0, 0, 0, 0};
    return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

/// The visible parts of `cells` (consumed) packed in rows into one surface no wider than kPackWidth,
/// each piece in `pieces`; null (and `error` set) when SDL cannot make it. Only the visible texels are
/// kept and copied, so a copy blends none of a cell's transparent margin.
SDL_Surface* pack(std::vector<SDL_Surface*>& cells, std::vector<RasterWorker::Piece>& pieces,
                  std::string& error) {
    std::vector<SDL_Rect> visible;
    int x = 0, y = 0, rowH = 0, width = 1;
    pieces.clear();
    for (SDL_Surface* cell : cells) {
        const SDL_Rect v = visiblePart(*cell);
        visible.push_back(v);
        RasterWorker::Piece piece;
        piece.offset = {v.x, v.y};
        if (v.w > 0) {
            if (x > 0 && x + v.w > RasterWorker::kPackWidth) {
                x = 0;
                y += rowH;
                rowH = 0;
            }
            piece.part = {x, y, v.w, v.h};
            x += v.w;
            rowH = std::max(rowH, v.h);
            width = std::max(width, x);
        }
        pieces.push_back(piece);
    }
    SDL_Surface* out =
        SDL_CreateRGBSurfaceWithFormat(0, width, std::max(1, y + rowH), 32, SDL_PIXELFORMAT_ARGB8888);
    if (out) {
        SDL_FillRect(out, nullptr, 0);
        for (std::size_t i = 0; i < cells.size(); ++i) {
            if (visible[i].w <= 0) continue;
            SDL_SetSurfaceBlendMode(cells[i], SDL_BLENDMODE_NONE);
            SDL_Rect to = pieces[i].part;
            SDL_BlitSurface(cells[i], &visible[i], out, &to);
        }
    } else {
        error = SDL_GetError();
    }
    for (SDL_Surface* cell : cells)
        SDL_FreeSurface(cell);
    cells.clear();
    return out;
}

} // namespace

RasterWorker::Done RasterWorker::rasterise(const Job& job) {
    Done d;
    if (!job.svg || ((job.w <= 0 || job.h <= 0) && job.steps.empty())) {
        d.error = "nothing to rasterise";
        return d;
    }
    if (job.turns > 0 || !job.steps.empty()) {
        std::vector<SDL_Surface*> cells;
        auto fail = [&] {
            for (SDL_Surface* c : cells)
                SDL_FreeSurface(c);
            return d;
        };
        if (job.turns > 0) {
            const int cell = atlasCell(job.w, job.h);
            for (int t = 0; t < job.turns; ++t) {
                float degrees = 360.0f * static_cast<float>(t) / static_cast<float>(job.turns);
                SDL_Surface* one = rasteriseText(turnedOf(*job.svg, job, degrees, cell), cell, cell, d.error);
                if (!one) return fail();
                cells.push_back(one);
            }
        } else {
            for (const Job::Step& step : job.steps) {
                SDL_Surface* one =
                    rasteriseText(*job.svg, std::max(1, step.side), std::max(1, step.side), d.error);
                if (!one) return fail();
                multiply(*one, step.tint & 0xffffff, step.tint >> 24);
                cells.push_back(one);
            }
        }
        d.surface = pack(cells, d.pieces, d.error);
        return d;
    }
    bool whole = job.x1 <= job.x0 || job.y1 <= job.y0;
    std::string part;
    const std::string* text = job.svg.get();
    if (!whole) {
        part = viewOf(*job.svg, job);
        text = &part;
    }
    SDL_Surface* surface = rasteriseText(*text, job.w, job.h, d.error);
    if (!surface) return d;
    multiply(*surface, job.tint, job.alpha);
    // Whether every texel is opaque, or none is seen at all.
    bool opaque = true, empty = true;
    for (int y = 0; y < surface->h && (opaque || empty); ++y) {
        const auto* row =
            reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(surface->pixels) + y * surface->pitch);
        for (int x = 0; x < surface->w; ++x) {
            Uint32 alpha = row[x] >> 24;
            opaque = opaque && alpha == 0xff;
            empty = empty && alpha == 0;
        }
    }
    d.surface = surface;
    d.opaque = opaque;
    d.empty = empty;
    if (opaque) {
        const Uint32 first = *static_cast<const Uint32*>(surface->pixels);
        d.solid = true;
        for (int y = 0; y < surface->h && d.solid; ++y) {
            const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(surface->pixels) +
                                                              y * surface->pitch);
            d.solid = std::all_of(row, row + surface->w, [&](Uint32 p) { return p == first; });
        }
        d.color = first;
    }
    if (job.regions && !empty) {
        if (opaque)
            d.regions.push_back({0, 0, surface->w, surface->h, true});
        else
            d.regions = regionsOf(*surface);
    }
    return d;
}

std::vector<RasterWorker::Region> RasterWorker::regionsOf(const SDL_Surface& surface) {
    // Each block of kRegionBlock pixels is empty, opaque or mixed; runs of like blocks along a row of
    // blocks are one rectangle, and a run just like the one below it in the row before grows that one.
    enum : Uint8 { Empty, Opaque, Mixed };
    const int b = kRegionBlock;
    const int columns = (surface.w + b - 1) / b, rows = (surface.h + b - 1) / b;
    std::vector<Uint8> kind(static_cast<std::size_t>(columns));
    std::vector<Region> out;
    // The rectangles that reached the row of blocks before this one: index into `out`.
    std::vector<std::size_t> open, still;
    for (int r = 0; r < rows; ++r) {
        const int y0 = r * b, y1 = std::min(surface.h, y0 + b);
        std::fill(kind.begin(), kind.end(), Empty);
        std::vector<Uint8> seen(static_cast<std::size_t>(columns), 0);
        for (int y = y0; y < y1; ++y) {
            const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(surface.pixels) +
                                                              y * surface.pitch);
            for (int c = 0; c < columns; ++c) {
                const int x0 = c * b, x1 = std::min(surface.w, x0 + b);
                Uint8& s = seen[static_cast<std::size_t>(c)];
                for (int x = x0; x < x1 && s != 3; ++x)
                    s |= (row[x] >> 24) == 0xff ? 1 : (row[x] >> 24) == 0 ? 2 : 3;
            }
        }
        for (int c = 0; c < columns; ++c) {
            const Uint8 s = seen[static_cast<std::size_t>(c)];
            kind[static_cast<std::size_t>(c)] = s == 1 ? Opaque : s == 2 ? Empty : Mixed;
        }
        still.clear();
        for (int c = 0; c < columns;) {
            const Uint8 k = kind[static_cast<std::size_t>(c)];
            int e = c + 1;
            while (e < columns && kind[static_cast<std::size_t>(e)] == k)
                ++e;
            if (k != Empty) {
                const int x0 = c * b, x1 = std::min(surface.w, e * b);
                const bool opaque = k == Opaque;
                auto grown = std::find_if(open.begin(), open.end(), [&](std::size_t i) {
                    return out[i].x == x0 && out[i].w == x1 - x0 && out[i].opaque == opaque;
                });
                if (grown != open.end()) {
                    out[*grown].h = y1 - out[*grown].y;
                    still.push_back(*grown);
                } else {
                    out.push_back({x0, y0, x1 - x0, y1 - y0, opaque});
                    still.push_back(out.size() - 1);
                }
            }
            c = e;
        }
        open.swap(still);
    }
    return out;
}

} // namespace engine
