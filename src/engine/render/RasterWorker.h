#pragma once

#include <SDL2/SDL.h>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace engine {

/// Rasterises SVG images on threads of its own, so no frame waits for one. A job carries its own copy
/// of what it needs (the file's bytes, shared read-only, and the sizes); the worker never sees the
/// scene, the renderer or anything else of the game. Finished rasters come back as surfaces in the
/// renderer's pixel format, ready to be uploaded as textures on the thread that draws.
class RasterWorker {
public:
    struct Job {
        /// The SVG file's bytes.
        std::shared_ptr<const std::string> svg;
        /// The image's own size in pixels (its width and height).
        float imageW = 0, imageH = 0;
        /// The part of the image to rasterise, in the image's own pixels: the whole image by default.
        float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        /// The raster's size in pixels.
        int w = 0, h = 0;
        /// Needed on screen now (drawn in the next frames) rather than ahead of need.
        bool urgent = false;
        /// With turns > 0, an atlas of the whole image turned clockwise by 360 / turns degrees at a
        /// time, each turn in a square cell (see atlasCell), rather than one raster. Each turn is
        /// trimmed to its visible pixels and packed with the others (Done::pieces).
        int turns = 0;
        /// A step of a strip: the whole image `side` pixels square, its colour multiplied by `tint`
        /// (0xAARRGGBB: the alpha too).
        struct Step {
            int side = 0;
            Uint32 tint = 0xffffffffu;
        };
        /// With steps (and no turns), a strip of the image at each step's size and colour, each
        /// trimmed to its visible pixels and packed with the others (Done::pieces), rather than one
        /// raster: a particle's look over its life, so that each particle is a plain copy.
        std::vector<Step> steps;
        /// A colour (0xRRGGBB) the raster is multiplied by: white leaves it as drawn.
        Uint32 tint = 0xffffff;
        /// An opacity (0 to 255) its alpha is multiplied by.
        Uint8 alpha = 255;
        /// Whether to say which parts of the raster are opaque, translucent or empty (Done::regions).
        bool regions = false;
    };
    /// The side of an atlas cell for a w x h raster: the square any turn of it fits in.
    static int atlasCell(int w, int h);
    /// The widest an atlas or a strip is packed (pixels).
    static constexpr int kPackWidth = 1024;
    /// A rectangle of a raster (pixels) that is wholly opaque, or has some translucent pixels.
    struct Region {
        int x = 0, y = 0, w = 0, h = 0;
        bool opaque = false;
    };
    /// One turn of an atlas or one step of a strip in the texture made: its visible pixels there
    /// (`part`; empty when none are visible) and where they lie from the top left of its whole cell
    /// (the turn's square, the step's side).
    struct Piece {
        SDL_Rect part{0, 0, 0, 0};
        SDL_Point offset{0, 0};
    };
    /// The side (pixels) of the blocks regions are made of.
    static constexpr int kRegionBlock = 32;
    struct Done {
        std::uint64_t ticket = 0;
        /// Null when the image could not be rasterised; then `error` says why.
        SDL_Surface* surface = nullptr;
        /// Every pixel fully opaque: the raster may be copied without blending.
        bool opaque = false;
        /// Every pixel fully transparent: nothing to draw.
        bool empty = false;
        /// Every pixel opaque and of one colour, `color` (0xAARRGGBB): a fill draws it.
        bool solid = false;
        Uint32 color = 0;
        /// With Job::regions: every part of the raster that is not wholly transparent, as few
        /// rectangles of whole blocks as rows of them allow, each wholly opaque or not.
        std::vector<Region> regions;
        /// For an atlas or a strip: each turn's or step's piece, in order.
        std::vector<Piece> pieces;
        std::string error;
    };

    /// Starts the worker's threads: one fewer than the processor's cores, at most kMaxThreads. Only the
    /// first takes jobs unless a caller waits for them (wait(), waitUrgent(): a screen of images asked
    /// for at once, as at start, is then rasterised that many times sooner); in play the others would
    /// take cores from the thread that draws. Without `threaded`, or where no thread can be started
    /// (a browser page), there is none: the jobs are done on the calling thread instead, the urgent
    /// ones and one ahead of need at each collect(), all at wait().
    explicit RasterWorker(bool threaded = true);
    static constexpr unsigned kMaxThreads = 3;
    /// Waits for the job in hand; jobs not started are dropped and their results freed.
    ~RasterWorker();
    RasterWorker(const RasterWorker&) = delete;
    RasterWorker& operator=(const RasterWorker&) = delete;

    /// Queues a job (urgent ones before those ahead of need, each kind first come first served); its
    /// ticket, never 0.
    std::uint64_t submit(Job job);
    /// Drops a job that has not started; a started one still finishes and is handed back.
    void cancel(std::uint64_t ticket);
    /// Moves the finished jobs into `out`; the caller owns their surfaces.
    void collect(std::vector<Done>& out);
    /// Blocks until every job submitted so far has finished.
    void wait();
    /// Blocks until every urgent job submitted so far has finished, or `limit` has passed; whether
    /// they have.
    bool waitUrgent(std::chrono::milliseconds limit);
    /// Threads rasterising (0: the calling thread does it).
    std::size_t threads() const { return threads_.size(); }
    /// Jobs queued or in hand.
    std::size_t pending() const;

    /// Rasterises a job on the calling thread: what the worker does with it.
    static Done rasterise(const Job& job);
    /// The regions of a raster (see Done::regions).
    static std::vector<Region> regionsOf(const SDL_Surface& surface);

private:
    struct Queued {
        std::uint64_t ticket;
        Job job;
    };
    /// A thread's loop; threads after the first (`index` > 0) take jobs only while a caller waits.
    void run(unsigned index);
    /// On the worker, with the queue empty: gives the heaps' free pages back to the system, at most
    /// once in kTrimEvery.
    void trimIfDue();
    static constexpr std::chrono::seconds kTrimEvery{5};
    /// Without a thread: the jobs collect() or wait() leave to the calling thread.
    void runHere(bool all);

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<Queued> urgent_, ahead_;
    std::vector<Done> done_;
    std::uint64_t next_ = 1;
    /// Jobs in hand on the threads, and how many of them are urgent.
    int busy_ = 0;
    int busyUrgent_ = 0;
    /// Callers blocked in wait() or waitUrgent().
    int waiting_ = 0;
    bool stop_ = false;
    std::vector<std::thread> threads_;
    std::chrono::steady_clock::time_point lastTrim_{};
};

} // namespace engine
