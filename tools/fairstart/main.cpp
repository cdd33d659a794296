// Measures how fair the endless arena's start is over many seeds, with no input: when the first crash
// comes, when the next one comes after a continue, and how close the nearest chaser starts to the
// vehicle at the start and after a continue in waves 1 to 3.
//
//   towsmash_fairstart [--seeds N] [--vehicle NAME] [--assets DIR] [--each]
//
// --each also prints one line per seed; --assets puts a folder of changed scenes or templates first.
#include "FairStart.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

void histogram(const char* title, std::vector<float> values, const std::vector<float>& edges,
               const char* unit) {
    std::sort(values.begin(), values.end());
    std::printf("%s (%zu runs): min %.2f, median %.2f, max %.2f %s\n", title, values.size(), values.front(),
                values[values.size() / 2], values.back(), unit);
    for (std::size_t i = 0; i <= edges.size(); ++i) {
        float lo = i == 0 ? -1e30f : edges[i - 1], hi = i == edges.size() ? 1e30f : edges[i];
        long n = std::count_if(values.begin(), values.end(), [&](float v) { return v >= lo && v < hi; });
        if (i == 0)
            std::printf("  below %5.1f %s: %ld\n", hi, unit, n);
        else if (i == edges.size())
            std::printf("  %5.1f and more: %ld\n", lo, n);
        else
            std::printf("  %5.1f to %5.1f: %ld\n", lo, hi, n);
    }
}

} // namespace

int main(int argc, char** argv) {
    int seeds = 300;
    std::string vehicle;
    std::vector<std::filesystem::path> roots;
    bool each = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--seeds" && i + 1 < argc)
            seeds = std::max(1, std::atoi(argv[++i]));
        else if (a == "--vehicle" && i + 1 < argc)
            vehicle = argv[++i];
        else if (a == "--assets" && i + 1 < argc)
            roots.emplace_back(argv[++i]);
        else if (a == "--each")
            each = true;
        else {
            std::fprintf(stderr,
                         "usage: towsmash_fairstart [--seeds N] [--vehicle NAME] [--assets DIR] [--each]\n");
            return 2;
        }
    }
    roots.emplace_back(TOWSMASH_SOURCE_ASSETS);
    roots.emplace_back(TOWSMASH_GENERATED_ASSETS);

    std::vector<float> first, again, start, cont[3];
    for (int s = 1; s <= seeds; ++s) {
        fairstart::Run r = fairstart::play(roots, static_cast<std::uint32_t>(s), vehicle);
        if (each)
            std::printf("seed %d: first crash %.2f s, after a continue %.2f s; closest chaser %.2f, after "
                        "continues %.2f %.2f %.2f\n",
                        s, r.firstCrash, r.crashAfterContinue, r.chaserAtStart, r.chaserAfterContinue[0],
                        r.chaserAfterContinue[1], r.chaserAfterContinue[2]);
        first.push_back(r.firstCrash);
        again.push_back(r.crashAfterContinue);
        start.push_back(r.chaserAtStart);
        for (int w = 0; w < 3; ++w)
            cont[w].push_back(r.chaserAfterContinue[w]);
    }
    std::printf("Endless arena, %d seeds, no input, vehicle %s\n", seeds,
                vehicle.empty() ? "Tank" : vehicle.c_str());
    const std::vector<float> seconds{1, 2, 3, 4, 6, 8, 12};
    const std::vector<float> units{2, 4, 6, 8, 10};
    histogram("First crash", first, seconds, "s");
    histogram("Crash after a continue in wave 1", again, seconds, "s");
    histogram("Closest chaser at the start", start, units, "units");
    for (int w = 0; w < 3; ++w) {
        std::string title = "Closest chaser after a continue in wave " + std::to_string(w + 1);
        histogram(title.c_str(), cont[w], units, "units");
    }
    return 0;
}
