// Writes docs/levels.md from the challenge level files: for every level its areas, enemy count and time
// limit, read from the scene as the game loads it, and how the autoplay does on it over a number of
// seeds (how often it clears the level within the limit, and the median time it takes).
//
//   towsmash_levelreport --out docs/levels.md      the whole report (about a minute)
//   towsmash_levelreport --check docs/levels.md    that every row still says what the files and the
//                                                  autoplay give (deterministic per seed), all levels
//                                                  or --levels A-B of them
//   towsmash_levelreport --levels 12-15 --seeds 50 a quick look while tuning levels (to stdout)

#include "app/Autoplay.h"
#include "app/GameData.h"
#include "engine/ads/AdConfig.h"
#include "engine/ads/AdService.h"
#include "engine/core/DataError.h"
#include "engine/core/Log.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/Display.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/Assets.h"
#include "engine/scene/Engine.h"
#include "game/modes/EnemyController.h"
#include "game/modes/MyTime.h"
#include "game/state/PrefKeys.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kLevels = game::EnemyController::kLastLevel;
constexpr float kFrame = 1.0f / 60.0f;

/// The scene of challenge level N has build index N + 1.
int buildIndexOf(int level) {
    return level + 1;
}

struct Outcome {
    enum class End { Cleared, Crashed, TimeUp } end = End::TimeUp;
    /// Seconds from the start to the end.
    float seconds = 0.0f;
};

struct Level {
    int number = 0;
    std::string scene;
    /// What the level asks of the player: the "//" note at the top of its file.
    std::string note;
    std::vector<game::EnemyCreaterInCircle> areas;
    float arenaRadius = 0.0f;
    float timeLimit = 0.0f;
    std::vector<Outcome> runs;

    int enemies() const {
        int n = 0;
        for (const auto& a : areas)
            n += a.numberOfEnemies;
        return n;
    }
    int cleared() const {
        return static_cast<int>(std::count_if(
            runs.begin(), runs.end(), [](const Outcome& o) { return o.end == Outcome::End::Cleared; }));
    }
    int ended(Outcome::End end) const {
        return static_cast<int>(
            std::count_if(runs.begin(), runs.end(), [end](const Outcome& o) { return o.end == end; }));
    }
    /// The median time of the cleared runs (the mean of the middle two for an even count), or -1.
    float medianClear() const {
        std::vector<float> t;
        for (const auto& o : runs)
            if (o.end == Outcome::End::Cleared) t.push_back(o.seconds);
        if (t.empty()) return -1.0f;
        std::sort(t.begin(), t.end());
        std::size_t n = t.size();
        return n % 2 ? t[n / 2] : 0.5f * (t[n / 2 - 1] + t[n / 2]);
    }
};

std::unique_ptr<engine::Engine> makeEngine(std::uint32_t seed, int level) {
    engine::Engine::Options o;
    o.assetRoots = app::GameData::locate().assetRoots;
    o.prefsPath = "";
    o.seed = seed;
    auto e = std::make_unique<engine::Engine>(std::move(o));
    // A player on the ladder with the free vehicle and ball, without sound.
    game::PrefKeys::isChallange.set(e->prefs(), 1);
    game::PrefKeys::level.set(e->prefs(), level);
    game::PrefKeys::musicEnabled.set(e->prefs(), 0);
    game::PrefKeys::soundEnabled.set(e->prefs(), 0);
    return e;
}

/// Reads a level as the game loads it: areas, clock and the arena's size.
Level describe(int number) {
    auto e = makeEngine(1, number);
    const auto& list = e->assets().buildList();
    int index = buildIndexOf(number);
    if (index >= static_cast<int>(list.size()))
        throw engine::DataError("scenes/build.json: no scene at build index " + std::to_string(index) +
                                " for level " + std::to_string(number));
    Level level;
    level.number = number;
    level.scene = list[static_cast<std::size_t>(index)];
    if (auto file = e->assets().sceneFile(level.scene)) {
        auto doc = nlohmann::json::parse(engine::Assets::readText(*file), nullptr, false);
        if (doc.is_object() && doc.contains("//") && doc["//"].is_string())
            level.note = doc["//"].get<std::string>();
    }
    e->loadSceneNow(std::to_string(index));
    auto* controller = e->findComponent<game::EnemyController>();
    auto* clock = e->findComponent<game::MyTime>();
    if (!controller || !clock)
        throw engine::DataError("scenes/" + level.scene + ".json: no EnemyController or MyTime");
    level.areas = controller->circleAreas;
    level.timeLimit = clock->timeLimit;
    if (engine::GameObject* arena = e->findByPath("/Arena"))
        level.arenaRadius = 14.0f * arena->localScale().x;
    return level;
}

/// One try of the level by the autoplay, from the start to the first end: no continues. With
/// `unlimited` the clock gets ten minutes, which shows how long the autoplay needs when tuning limits.
Outcome play(const Level& level, std::uint32_t seed, bool unlimited) {
    auto e = makeEngine(seed, level.number);
    e->addSystem(std::make_unique<app::Autoplay>(seed));
    e->addSystem(engine::Display::create(true, 540, 960));
    // The level's own ad manager wants a service; no ad is shown, since a try ends at its first end.
    e->addSystem(std::make_unique<engine::AdService>(*e, engine::AdConfig{"0000000", "0000000", true, ""}));
    e->input().setScreenSize(540, 960);
    e->loadSceneNow(std::to_string(buildIndexOf(level.number)));
    float timeLimit = level.timeLimit;
    if (unlimited)
        if (auto* clock = e->findComponent<game::MyTime>()) clock->timeLimit = timeLimit = 600.0f;
    engine::GameObject* won = e->findByPath("/Canvas/LevelWonPanel");
    int limit = static_cast<int>(std::ceil((timeLimit + 1.0f) / kFrame));
    for (int frame = 1; frame <= limit; ++frame) {
        e->input().beginFrame();
        e->frame(kFrame);
        engine::GameObject* vehicle = e->findWithTag("Player");
        auto* sprite = vehicle ? vehicle->getComponent<engine::SpriteRenderer>() : nullptr;
        if (sprite && sprite->enabled()) continue;
        Outcome o;
        o.seconds = static_cast<float>(frame) * kFrame;
        if (won && won->activeSelf())
            o.end = Outcome::End::Cleared;
        else if (e->findWithTag("TimeClosingAnim"))
            o.end = Outcome::End::TimeUp;
        else
            o.end = Outcome::End::Crashed;
        return o;
    }
    return {Outcome::End::TimeUp, timeLimit};
}

std::string fixed(float v, int digits) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.*f", digits, static_cast<double>(v));
    return buf;
}

/// The level's own columns: what the files say.
std::string levelCells(const Level& l) {
    std::string areas;
    for (const auto& a : l.areas) {
        if (!areas.empty()) areas += ", ";
        areas += std::to_string(a.numberOfEnemies) + " at (" + fixed(a.circleAreaPosition.x, 1) + ", " +
                 fixed(a.circleAreaPosition.y, 1) + ") r " + fixed(a.radius, 1);
    }
    return "| " + std::to_string(l.number) + " | " + l.note + " | " + areas + " | " +
           std::to_string(l.enemies()) + " | " + fixed(l.timeLimit, 0) + " s | " + fixed(l.arenaRadius, 1) +
           " |";
}

std::string runCells(const Level& l) {
    float median = l.medianClear();
    return " " + std::to_string(l.cleared()) + "/" + std::to_string(l.runs.size()) + " | " +
           (median < 0.0f ? std::string("–") : fixed(median, 1) + " s") + " | " +
           std::to_string(l.ended(Outcome::End::Crashed)) + " | " +
           std::to_string(l.ended(Outcome::End::TimeUp)) + " |";
}

const char* kHeader = "| Level | What it asks | Areas (enemies at centre, radius) | Enemies | Time limit |"
                      " Arena radius | Cleared | Median clear | Crashed | Time up |\n"
                      "|---:|---|---|---:|---:|---:|---:|---:|---:|---:|\n";

std::string report(const std::vector<Level>& levels, int seeds) {
    std::ostringstream out;
    out << "# Challenge levels\n\n"
        << "Generated by `tools/levelreport` from `assets/scenes/Level NN.json` (on the base\n"
        << "`assets/levels/ChallengeLevel.json`); do not edit by hand. After changing a level, the autoplay "
           "or\n"
        << "the driving, run `build/towsmash_levelreport --out docs/levels.md`; the test suite plays every\n"
        << "level again and checks that every column still reads the same (`--check`).\n\n"
        << "Positions and radii are world units; the vehicle starts at (0, -10) heading up, in an arena\n"
        << "centred on the origin. Each level is played by the autoplay (`--autoplay`) once per seed 1 to "
        << seeds << "\n"
        << "with the free vehicle (Tank) and ball, from the start to the first end and without a continue.\n"
        << "*Cleared* counts the seeds that cleared the level within its limit, *Median clear* is the "
           "median\n"
        << "time of those, and the last two columns say how the other tries ended.\n\n"
        << kHeader;
    for (const Level& l : levels)
        out << levelCells(l) << runCells(l) << "\n";
    return out.str();
}

/// Compares the rows of an existing report for the levels given (played already) with what they give
/// now, every column; when they run to the last level, also that the report has no row after it. Prints
/// what differs.
int check(const std::vector<Level>& levels, const std::string& path, bool toTheLast) {
    std::ifstream in(path);
    if (!in) {
        std::cerr << path << ": cannot be read\n";
        return 1;
    }
    std::vector<std::string> rows;
    for (std::string line; std::getline(in, line);)
        if (line.rfind("| ", 0) == 0 && line.size() > 2 && std::isdigit(static_cast<unsigned char>(line[2])))
            rows.push_back(line);
    int wrong = 0;
    for (const Level& l : levels) {
        const std::size_t i = static_cast<std::size_t>(l.number - 1);
        std::string want = levelCells(l) + runCells(l);
        if (i >= rows.size() || rows[i] != want) {
            std::cerr << path << ": level " << l.number << " reads\n  "
                      << (i < rows.size() ? rows[i] : std::string("(missing)"))
                      << "\nbut the files and the autoplay give\n  " << want << "\n";
            ++wrong;
        }
    }
    if (toTheLast && rows.size() > static_cast<std::size_t>(kLevels)) {
        std::cerr << path << ": " << rows.size() - kLevels << " rows more than levels\n";
        ++wrong;
    }
    if (wrong) std::cerr << "run build/towsmash_levelreport --out " << path << " to bring it up to date\n";
    return wrong ? 1 : 0;
}

bool parseRange(const std::string& s, int& from, int& to) {
    int n = 0;
    if (std::sscanf(s.c_str(), "%d-%d%n", &from, &to, &n) == 2 && n == static_cast<int>(s.size()))
        return from >= 1 && to <= kLevels && from <= to;
    if (std::sscanf(s.c_str(), "%d%n", &from, &n) == 1 && n == static_cast<int>(s.size())) {
        to = from;
        return from >= 1 && from <= kLevels;
    }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    CLI::App cli{"Writes the challenge level report (docs/levels.md) from the level files."};
    std::string out, checkPath, range = "1-40";
    int seeds = 20;
    bool verbose = false, unlimited = false;
    cli.add_option("--out", out, "Write the report here (default: standard output)");
    cli.add_option("--check", checkPath,
                   "Check that this report's rows (of --levels) match the files and the autoplay's plays");
    cli.add_option("--levels", range, "Levels to play, N or A-B (default 1-40)");
    cli.add_option("--seeds", seeds, "Seeds per level (default 20)")->check(CLI::Range(1, 1000));
    cli.add_flag("--verbose", verbose, "Say how every try ended (standard error)");
    cli.add_flag("--unlimited", unlimited, "For tuning: ten minutes on every clock, with --verbose");
    CLI11_PARSE(cli, argc, argv);
    int from = 1, to = kLevels;
    if (!parseRange(range, from, to)) {
        std::cerr << "--levels: expected N or A-B within 1-" << kLevels << ", got '" << range << "'\n";
        return 2;
    }
    try {
        std::vector<Level> levels;
        for (int n = from; n <= to; ++n)
            levels.push_back(describe(n));
        for (Level& l : levels) {
            std::string tries;
            for (int s = 1; s <= seeds; ++s) {
                l.runs.push_back(play(l, static_cast<std::uint32_t>(s), unlimited));
                const Outcome& o = l.runs.back();
                tries += " " +
                         std::string(o.end == Outcome::End::Cleared   ? "ok"
                                     : o.end == Outcome::End::Crashed ? "crash"
                                                                      : "time") +
                         "@" + fixed(o.seconds, 1);
            }
            if (checkPath.empty() || verbose)
                std::cerr << "level " << l.number << ": " << l.cleared() << "/" << seeds << " cleared"
                          << (verbose ? ":" + tries : std::string()) << "\n";
        }
        if (!checkPath.empty()) return check(levels, checkPath, to == kLevels);
        std::string text = report(levels, seeds);
        if (out.empty()) {
            std::cout << text;
        } else {
            std::ofstream file(out, std::ios::binary | std::ios::trunc);
            file << text;
            if (!file) {
                std::cerr << out << ": cannot be written\n";
                return 1;
            }
        }
    } catch (const engine::DataError& e) {
        std::cerr << e.what() << "\n";
        return 3;
    }
    return 0;
}
