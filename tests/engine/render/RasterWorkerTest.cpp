#include "engine/render/RasterWorker.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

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
    const auto ahead1 = worker.submit(squareJob(false));
    worker.submit(squareJob(false));
    const auto urgent = worker.submit(squareJob(true));
    EXPECT_EQ(worker.pending(), 3u);

    std::vector<engine::RasterWorker::Done> done;
    worker.collect(done);
    ASSERT_EQ(done.size(), 2u);
    EXPECT_EQ(done[0].ticket, urgent);
    EXPECT_EQ(done[1].ticket, ahead1);
    EXPECT_EQ(worker.pending(), 1u);

    worker.wait();
    EXPECT_EQ(worker.pending(), 0u);
    worker.collect(done);
    ASSERT_EQ(done.size(), 3u);
    for (auto& d : done) {
        ASSERT_NE(d.surface, nullptr) << d.error;
        EXPECT_TRUE(d.opaque);
        SDL_FreeSurface(d.surface);
    }
}
