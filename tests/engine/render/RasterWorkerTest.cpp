/*
 * Checks the raster worker at two levels: its queue, run without a thread through submit, collect
 * and wait, and the static rasterise call, run directly on single jobs. The queue test tells jobs
 * apart by the tickets submit returns, and looks at order and at the pending count. The rasterise
 * tests walk the returned surface texel by texel against the regions or pieces that describe it,
 * using a counter per texel to find overlaps. Surfaces handed back in a Done belong to the
 * receiver, so each test frees them.
 */
#include "engine/render/RasterWorker.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// The fill covers the whole 8 x 8 image, which is what lets the queue test expect every result to
// be opaque.
engine::RasterWorker::Job squareJob(bool urgent) {
    engine::RasterWorker::Job job;
    job.svg = std::make_shared<const std::string>(
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="8" height="8"><rect width="8" height="8" fill="#ff0000"/></svg>)");
    job.imageW = job.imageH = 8;
    job.x1 = job.y1 = 8;
    job.w = job.h = 8;
    job.urgent = urgent;
    return job;
}

} // namespace

// Where no thread can be started (a browser page) the jobs are done by the thread that asks for them:
// the urgent ones and one ahead of need each time the results are collected, the rest when waited for.
TEST(RasterWorker, WithoutAThreadTheCallerDoesTheJobsAtCollectAndWait) {
    engine::RasterWorker worker(false);
    // The urgent job is submitted last on purpose: coming out first then proves that urgency, not
    // order of submission, decides. The second job's ticket is not needed, as it is simply the one
    // left over.
    const auto ahead1 = worker.submit(squareJob(false));
    worker.submit(squareJob(false));
    const auto urgent = worker.submit(squareJob(true));
    EXPECT_EQ(worker.pending(), 3u);

    std::vector<engine::RasterWorker::Done> done;
    // One urgent job and one ahead of need are done here, so 3 pending become 1.
    worker.collect(done);
    ASSERT_EQ(done.size(), 2u);
    EXPECT_EQ(done[0].ticket, urgent);
    EXPECT_EQ(done[1].ticket, ahead1);
    EXPECT_EQ(worker.pending(), 1u);

    // Waiting finishes the last job but does not deliver it: pending drops to 0 while the result
    // stays with the worker until the next collect.
    worker.wait();
    EXPECT_EQ(worker.pending(), 0u);
    // Collect appends to the vector and keeps what it held, hence 3 results here and not 1.
    worker.collect(done);
    ASSERT_EQ(done.size(), 3u);
    for (auto& d : done) {
        ASSERT_NE(d.surface, nullptr) << d.error;
        EXPECT_TRUE(d.opaque);
        SDL_FreeSurface(d.surface);
    }
}

// A tile's regions say what to copy and how: every pixel that shows lies in exactly one region, an
// opaque region holds only opaque pixels, and no region is wholly transparent.
TEST(RasterWorker, RegionsCoverWhatShowsOnceAndOpaqueOnesHoldOnlyOpaquePixels) {
    struct Case {
        const char* what;
        const char* body;
        int w, h;
        // Upper limit on the number of regions; 0 demands an empty list.
        std::size_t most;
    };
    // In the last case the disc spans x 20 to 240 and y 30 to 250, so the half-transparent band
    // over rows 0 to 39 crosses its top. One image thus has opaque, translucent and empty areas,
    // and pixels of the band that are opaque only where the disc lies beneath.
    const Case cases[] = {
        {"opaque", R"(<rect width="100" height="70" fill="#102030"/>)", 100, 70, 1},
        {"nothing", R"(<rect width="10" height="10" fill="#102030" fill-opacity="0"/>)", 100, 70, 0},
        {"a disc, a translucent band, a hole",
         R"(<circle cx="130" cy="140" r="110" fill="#3080f0"/><rect y="0" width="256" height="40" fill="#f0e040" fill-opacity="0.5"/>)",
         256, 250, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine::RasterWorker::Job job;
        job.svg = std::make_shared<const std::string>("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
                                                      std::to_string(c.w) + "\" height=\"" +
                                                      std::to_string(c.h) + "\">" + c.body + "</svg>");
        job.imageW = static_cast<float>(c.w);
        job.imageH = static_cast<float>(c.h);
        job.w = c.w;
        job.h = c.h;
        job.regions = true;
        engine::RasterWorker::Done d = engine::RasterWorker::rasterise(job);
        ASSERT_NE(d.surface, nullptr) << d.error;
        EXPECT_LE(d.regions.size(), c.most) << "rows of like blocks make few rectangles";
        // How many regions hold each pixel of the image, row by row.
        std::vector<int> covered(static_cast<std::size_t>(c.w * c.h), 0);
        int badOpaque = 0, emptyRegions = 0;
        for (const auto& r : d.regions) {
            bool any = false;
            for (int y = r.y; y < r.y + r.h; ++y)
                for (int x = r.x; x < r.x + r.w; ++x) {
                    // Must come before the reads below, since a region outside the image would
                    // index past the surface and the counters.
                    ASSERT_TRUE(x >= 0 && y >= 0 && x < c.w && y < c.h);
                    // Alpha is the top byte of a 32-bit pixel. The pitch is in bytes and may
                    // include padding, so a row is pitch / 4 pixels long, not necessarily the
                    // width.
                    Uint32 alpha =
                        static_cast<const Uint32*>(d.surface->pixels)[y * (d.surface->pitch / 4) + x] >> 24;
                    ++covered[static_cast<std::size_t>(y * c.w + x)];
                    // Checked one way only: a region not marked opaque may still hold opaque
                    // pixels.
                    badOpaque += r.opaque && alpha != 0xff;
                    any = any || alpha != 0;
                }
            emptyRegions += !any;
        }
        int missed = 0, twice = 0;
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) {
                Uint32 alpha =
                    static_cast<const Uint32*>(d.surface->pixels)[y * (d.surface->pitch / 4) + x] >> 24;
                int n = covered[static_cast<std::size_t>(y * c.w + x)];
                // A transparent pixel may lie in a region or in none; only one that shows has to
                // be covered.
                missed += alpha != 0 && n == 0;
                // Counts transparent pixels too, so regions may not overlap even where nothing
                // shows.
                twice += n > 1;
            }
        EXPECT_EQ(missed, 0) << "pixels that show but are in no region";
        EXPECT_EQ(twice, 0) << "pixels in two regions";
        EXPECT_EQ(badOpaque, 0) << "translucent pixels in opaque regions";
        EXPECT_EQ(emptyRegions, 0);
        SDL_FreeSurface(d.surface);
    }
}

// An atlas of turns and a strip of a particle's looks keep each turn or step as its visible pixels
// only, packed into one surface: each piece must be tight (a visible texel on each of its edges), lie
// within its cell and apart from every other, and for a strip hold exactly the texels of the image at
// that step's size with its colour multiplied in, none that shows left out.
TEST(RasterWorker, AtlasesAndStripsKeepEachCellsVisiblePixelsWhereItsCellHadThem) {
    const auto svg = std::make_shared<const std::string>(
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="30" height="30"><rect x="4" y="6" width="20" height="12" fill="#c08040" fill-opacity="0.8"/></svg>)");
    using Step = engine::RasterWorker::Job::Step;
    struct Case {
        const char* what;
        int turns;
        std::vector<Step> steps;
    };
    // A tint carries alpha in its top byte and colour in the lower three. The steps shrink from 30
    // to 1 pixels a side, and the last has alpha 0, which exercises a cell with nothing to keep.
    const Case cases[] = {
        {"an atlas of 8 turns", 8, {}},
        {"a strip shrinking and fading",
         0,
         {{30, 0xffffffffu}, {17, 0x80ff8040u}, {3, 0x10ffffffu}, {1, 0x00ffffffu}}},
    };
    auto texel = [](const SDL_Surface* s, int x, int y) {
        return static_cast<const Uint32*>(s->pixels)[y * (s->pitch / 4) + x];
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine::RasterWorker::Job job;
        job.svg = svg;
        job.imageW = 30;
        job.imageH = 30;
        job.w = 30;
        job.h = 30;
        job.turns = c.turns;
        job.steps = c.steps;
        engine::RasterWorker::Done d = engine::RasterWorker::rasterise(job);
        ASSERT_NE(d.surface, nullptr) << d.error;
        // A job is either an atlas or a strip: with turns above 0 there is one cell per turn,
        // otherwise one per step.
        const std::size_t cells = c.turns > 0 ? static_cast<std::size_t>(c.turns) : c.steps.size();
        ASSERT_EQ(d.pieces.size(), cells);
        EXPECT_LE(d.surface->w, engine::RasterWorker::kPackWidth);
        // Shared by all cells of the surface, so that a piece laid over an earlier one is noticed.
        std::vector<int> owner(static_cast<std::size_t>(d.surface->w * d.surface->h), 0);
        for (std::size_t i = 0; i < cells; ++i) {
            SCOPED_TRACE("cell " + std::to_string(i));
            // The part is the piece's rectangle in the packed surface, the offset its top left
            // corner within the cell. At step 0 the rectangle drawn at (4, 6), 20 x 12, gives
            // offset (4, 6) and a part of 20 x 12.
            const auto& piece = d.pieces[i];
            const int side = c.turns > 0 ? engine::RasterWorker::atlasCell(30, 30) : c.steps[i].side;
            // An empty piece still keeps its place in the list, so index i goes on matching turn
            // or step i.
            if (piece.part.w <= 0) {
                EXPECT_TRUE(c.turns == 0 && (c.steps[i].tint >> 24) == 0)
                    << "only a step wholly faded shows nothing";
                continue;
            }
            ASSERT_GE(piece.offset.x, 0);
            ASSERT_GE(piece.offset.y, 0);
            EXPECT_LE(piece.offset.x + piece.part.w, side);
            EXPECT_LE(piece.offset.y + piece.part.h, side);
            ASSERT_LE(piece.part.x + piece.part.w, d.surface->w);
            ASSERT_LE(piece.part.y + piece.part.h, d.surface->h);
            bool top = false, bottom = false, left = false, right = false;
            int shared = 0;
            for (int y = 0; y < piece.part.h; ++y)
                for (int x = 0; x < piece.part.w; ++x) {
                    const bool shows = texel(d.surface, piece.part.x + x, piece.part.y + y) >> 24;
                    top = top || (shows && y == 0);
                    bottom = bottom || (shows && y == piece.part.h - 1);
                    left = left || (shows && x == 0);
                    right = right || (shows && x == piece.part.w - 1);
                    // The post-increment adds the number of earlier visits: 0 for a texel met
                    // first, 1 or more for one another piece already holds.
                    shared += owner[static_cast<std::size_t>((piece.part.y + y) * d.surface->w +
                                                             piece.part.x + x)]++;
                }
            EXPECT_TRUE(top && bottom && left && right) << "trimmed to what shows";
            EXPECT_EQ(shared, 0) << "texels of two pieces";
            // Turns are checked for tightness and packing only; the texel comparison below needs a
            // step's size and tint.
            if (c.turns > 0) continue;
            // The image at this step's size and colour, rasterised on its own.
            engine::RasterWorker::Job plain;
            plain.svg = svg;
            plain.imageW = 30;
            plain.imageH = 30;
            plain.w = plain.h = c.steps[i].side;
            plain.x1 = 30;
            plain.y1 = 30;
            // Colour and alpha go in separately: 0x80ff8040 becomes tint 0xff8040 and alpha 0x80.
            plain.tint = c.steps[i].tint & 0xffffff;
            plain.alpha = static_cast<Uint8>(c.steps[i].tint >> 24);
            engine::RasterWorker::Done p = engine::RasterWorker::rasterise(plain);
            ASSERT_NE(p.surface, nullptr);
            int lost = 0, wrong = 0;
            for (int y = 0; y < p.surface->h; ++y)
                for (int x = 0; x < p.surface->w; ++x) {
                    const Uint32 want = texel(p.surface, x, y);
                    // From cell to piece coordinates: with offset (4, 6), cell texel (10, 9) is
                    // (6, 3) in the piece.
                    const int px = x - piece.offset.x, py = y - piece.offset.y;
                    // Outside the piece only a visible texel counts as lost; inside, all four
                    // channels must match exactly, transparent texels included.
                    if (px < 0 || py < 0 || px >= piece.part.w || py >= piece.part.h)
                        lost += (want >> 24) != 0;
                    else
                        wrong += texel(d.surface, piece.part.x + px, piece.part.y + py) != want;
                }
            EXPECT_EQ(lost, 0) << "texels that show, left out";
            EXPECT_EQ(wrong, 0) << "texels unlike the image at that size and colour";
            SDL_FreeSurface(p.surface);
        }
        SDL_FreeSurface(d.surface);
    }
}
