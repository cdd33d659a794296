/*
 * Gives tests throwaway folders, seeded engines, an in-process run of the game and small file
 * helpers. Engines are stepped by hand at a fixed rate, so a test decides how much game time
 * passes. Counters, the audio manager pointer and the probe log belong to the whole process, which
 * is why resetProcessState has to run between tests.
 */
#include "support/TestSupport.h"

#include "app/App.h"
#include "engine/core/Counters.h"
#include "game/audio/AudioManager.h"
#include "support/Probe.h"

#include <fstream>
#include <random>
#include <sstream>
#include <variant>

using namespace app;

namespace testsupport {

namespace fs = std::filesystem;

TempDir::TempDir() {
    std::random_device rd;
    for (;;) {
        path_ = fs::temp_directory_path() / ("towsmash-test-" + std::to_string(rd()));
        // False means the folder already existed, so another number is drawn; a real failure
        // throws and ends the loop.
        if (fs::create_directories(path_)) break;
    }
}

TempDir::~TempDir() {
    // With an error code, a failed removal is ignored instead of throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(path_, ec);
}

fs::path TempDir::write(const std::string& relative, const std::string& text) const {
    fs::path p = path_ / relative;
    fs::create_directories(p.parent_path());
    // The temporary stream closes at the end of this statement, so the text is written out before
    // the path is returned.
    std::ofstream(p, std::ios::binary) << text;
    return p;
}

fs::path gameAssets() {
    return TOWSMASH_SOURCE_ASSETS;
}
fs::path generatedAssets() {
    return TOWSMASH_GENERATED_ASSETS;
}
fs::path fixtures() {
    return TOWSMASH_TEST_FIXTURES;
}

std::unique_ptr<engine::Engine> makeEngine(std::vector<fs::path> roots, std::uint32_t seed) {
    engine::Engine::Options o;
    o.assetRoots = std::move(roots);
    o.prefsPath = "";
    o.seed = seed;
    return std::make_unique<engine::Engine>(std::move(o));
}

void resetProcessState() {
    engine::Counters::forEach([](const std::string&, engine::Counters::Value value) {
        std::visit([](auto* counter) { *counter = 0; }, value);
    });
    // Set back by the manager's own end; a test that never let its engine go must not hand the next
    // one a manager that is gone.
    game::AudioManager::instance = nullptr;
    Probe::log().clear();
}

void runFrames(engine::Engine& e, int n) {
    for (int i = 0; i < n; ++i) {
        e.input().beginFrame();
        e.frame(1.0f / 60.0f);
    }
}

int runGame(std::vector<std::string> args) {
    args.insert(args.begin(), "towsmash");
    // These pointers lead into the strings of args, so args must not change after this point.
    std::vector<const char*> argv;
    for (const auto& a : args)
        argv.push_back(a.c_str());
    return runTowSmash(static_cast<int>(argv.size()), argv.data());
}

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::pair<std::string, std::string>> parseAcknowledgedWrites(const std::string& text) {
    std::vector<std::pair<std::string, std::string>> acks;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = text.substr(start, end - start);
        const std::size_t eq = line.find('=');
        std::string value;
        // Only the first '=' splits: "A=B=C" gives key A and value "B=C". Without one, the whole
        // line becomes the key and the value stays empty.
        for (std::size_t i = eq + 1; eq != std::string::npos && i < line.size(); ++i) {
            // A backslash that ends the line has nothing to escape and is kept as it is.
            if (line[i] == '\\' && i + 1 < line.size()) {
                ++i;
                value += line[i] == 'n' ? '\n' : line[i];
            } else {
                value += line[i];
            }
        }
        acks.emplace_back(line.substr(0, eq), value);
    }
    return acks;
}

} // namespace testsupport
