/*
 * Checks the worker that turns SVG text into pixel surfaces. One test queues jobs on a worker
 * without a thread and follows them through collect and wait; the other rasterises single tiles
 * directly and compares their copy regions with the actual pixels. Finished surfaces belong to the
 * caller, so both tests free them.
 */
#include "engine/render/RasterWorker.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A fully red 8 x 8 image rasterised whole, so its result must be reported as opaque.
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
    // False means no thread, so nothing is done before collect or wait is called and the counts
    // below are exact.
    engine::RasterWorker worker(false);
    const auto ahead1 = worker.submit(squareJob(false));
    worker.submit(squareJob(false));
    const auto urgent = worker.submit(squareJob(true));
    EXPECT_EQ(worker.pending(), 3u);

    std::vector<engine::RasterWorker::Done> done;
    worker.collect(done);
    ASSERT_EQ(done.size(), 2u);
    // The urgent job comes first though it was submitted last; of the other two, the earlier one
    // is taken.
    EXPECT_EQ(done[0].ticket, urgent);
    EXPECT_EQ(done[1].ticket, ahead1);
    EXPECT_EQ(worker.pending(), 1u);

    worker.wait();
    EXPECT_EQ(worker.pending(), 0u);
    // Appends to the two results already in the list, which makes three.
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
        // The most regions allowed; fewer are fine, and a tile that shows nothing must have none.
        std::size_t most;
    };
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
        // Called directly, so the result is there on return and no queue is involved.
        engine::RasterWorker::Done d = engine::RasterWorker::rasterise(job);
        ASSERT_NE(d.surface, nullptr) << d.error;
        EXPECT_LE(d.regions.size(), c.most) << "rows of like blocks make few rectangles";
        // How many regions hold each pixel, row by row.
        std::vector<int> covered(static_cast<std::size_t>(c.w * c.h), 0);
        int badOpaque = 0, emptyRegions = 0;
        for (const auto& r : d.regions) {
            bool any = false;
            for (int y = r.y; y < r.y + r.h; ++y)
                for (int x = r.x; x < r.x + r.w; ++x) {
                    // Checked before the indexing below, which would otherwise read and write out
                    // of bounds for a bad region.
                    ASSERT_TRUE(x >= 0 && y >= 0 && x < c.w && y < c.h);
                    // Alpha is the top byte of each 32-bit pixel. The pitch is in bytes, so a
                    // quarter of it is the row length in pixels, which may exceed the tile's
                    // width.
                    Uint32 alpha =
                        static_cast<const Uint32*>(d.surface->pixels)[y * (d.surface->pitch / 4) + x] >> 24;
                    ++covered[static_cast<std::size_t>(y * c.w + x)];
                    badOpaque += r.opaque && alpha != 0xff;
                    any = any || alpha != 0;
                }
            // Single transparent pixels may lie in a region, but at least one of its pixels has to
            // show.
            emptyRegions += !any;
        }
        // A second pass over the whole tile finds what the walk through the regions cannot:
        // visible pixels that no region holds. A transparent pixel with a count of 0 is fine, a
        // visible one is missed, and a count of 2 is wrong for either, since a translucent pixel
        // copied twice would come out too strong.
        int missed = 0, twice = 0;
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) {
                Uint32 alpha =
                    static_cast<const Uint32*>(d.surface->pixels)[y * (d.surface->pitch / 4) + x] >> 24;
                int n = covered[static_cast<std::size_t>(y * c.w + x)];
                missed += alpha != 0 && n == 0;
                twice += n > 1;
            }
        EXPECT_EQ(missed, 0) << "pixels that show but are in no region";
        EXPECT_EQ(twice, 0) << "pixels in two regions";
        EXPECT_EQ(badOpaque, 0) << "translucent pixels in opaque regions";
        EXPECT_EQ(emptyRegions, 0);
        SDL_FreeSurface(d.surface);
    }
}
