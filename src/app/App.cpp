#include "app/App.h"

#include "app/AttractMode.h"
#include "app/Autoplay.h"
#include "app/FrameClock.h"
#include "app/GameData.h"
#include "app/OutputFile.h"
#include "app/Script.h"
#include "app/StopSignals.h"
#include "engine/ads/AdConfig.h"
#include "engine/ads/AdService.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/DataError.h"
#include "engine/core/Log.h"
#include "engine/core/WholeFile.h"
#include "engine/debug/StateDump.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/Display.h"
#include "engine/replay/Recording.h"
#include "engine/replay/ReplayService.h"
#include "engine/scene/Assets.h"
#include "engine/scene/Component.h"
#include "engine/scene/Engine.h"
#include "game/state/PrefKeys.h"

#include <CLI/CLI.hpp>
#include <SDL2/SDL.h>
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string_view>

namespace app {

namespace {

namespace fs = std::filesystem;
using engine::Engine;

constexpr int kExitOutputFailed = 1;
constexpr int kExitBadArguments = 2;
constexpr int kExitBadData = 3;
constexpr int kExitReplayDiverged = 4;
constexpr float kHeadlessFrame = 1.0f / 60.0f;

struct Options {
    std::vector<std::string> assets;
    std::string scene;
    bool headless = false;
    long frames = -1;
    std::optional<std::uint32_t> seed;
    /// Not given: the default file; given as "": memory only.
    std::optional<std::string> prefs;
    std::string script;
    std::string dump;
    std::string screenshot;
    std::string size = "540x960";
    std::string audioOut;
    bool autoplay = false;
    bool clipsLater = false;
    bool anotherCopyRuns = false;
    float attract = 30.0f;
    std::string ackLog;
    std::string record;
    std::string replay;
    /// A replay file or link to watch, given on its own.
    std::string watch;
    bool quitAtCompleteFrame = false;
};

/// The test hook behind --print-acknowledged-writes: one "KEY=VALUE" line per preference write, written
/// unbuffered as soon as the write is committed, so a test that kills the program knows what must have
/// survived. A backslash or a line break in a value is written as "\\" or "\n".
class AckLog {
public:
    explicit AckLog(const std::string& path) : file_(std::fopen(path.c_str(), "a")) {
        if (file_) std::setvbuf(file_, nullptr, _IONBF, 0);
    }
    ~AckLog() {
        if (file_) std::fclose(file_);
    }
    AckLog(const AckLog&) = delete;
    AckLog& operator=(const AckLog&) = delete;

    bool ok() const { return file_ != nullptr; }
    void write(std::string_view key, std::string_view value) {
        std::string line(key);
        line += '=';
        for (char c : value)
            if (c == '\\')
                line += "\\\\";
            else if (c == '\n')
                line += "\\n";
            else
                line += c;
        line += '\n';
        // Unbuffered and in one call: a kill can at most cut the last line short.
        std::fwrite(line.data(), 1, line.size(), file_);
    }

private:
    std::FILE* file_;
};

/// A script error found while running, reported like a parse error.
struct ScriptRunError {
    std::string message;
};

/// An output that could not be written during the run (a full disk); the run ends with exit code 1.
struct OutputError {
    std::string message;
};

bool parseSize(const std::string& s, int& w, int& h) {
    // from_chars refuses a number too large for an int, which sscanf would wrap round (4294967836 = 540).
    const char* end = s.data() + s.size();
    auto [x, ex] = std::from_chars(s.data(), end, w);
    if (ex != std::errc() || x == end || *x != 'x') return false;
    auto [y, ey] = std::from_chars(x + 1, end, h);
    if (ey != std::errc() || y != end) return false;
    return w >= 16 && h >= 16 && w <= 8192 && h <= 8192;
}

/// Whether a script command stands for the player's hands (rather than for the test around them).
bool byHand(const Script::Command& c) {
    for (const char* name : {"down", "move", "up", "tap", "touch", "click", "joystick", "key", "wheel"})
        if (c.name == name) return true;
    return false;
}

/// The outputs named on the command line or in the script that cannot be written, one line each;
/// "" when all can be.
std::string unwritableOutputs(const Options& opt, const Script* script) {
    std::string problems;
    const auto check = [&](const std::string& what, const std::string& path) {
        if (std::string why = OutputFile::problem(path); !why.empty())
            problems += (problems.empty() ? "" : "\n") + what + ": cannot write '" + path + "': " + why;
    };
    if (!opt.dump.empty()) check("--dump", opt.dump);
    if (!opt.screenshot.empty()) check("--screenshot", opt.screenshot);
    if (!opt.audioOut.empty()) check("--audio-out", opt.audioOut);
    if (!opt.record.empty()) check("--record", opt.record);
    if (script)
        for (const Script::Command& c : script->commands())
            if (c.name == "dump" || c.name == "screenshot")
                check(script->file() + ":" + std::to_string(c.line) + ": " + c.name, c.args[0]);
    return problems;
}

/// Reads a replay file (at most 64 MB: no recording comes near); "" and a message when it cannot.
std::string readReplayFile(const std::string& path, std::string& why) {
    std::error_code ec;
    if (fs::is_directory(path, ec)) {
        why = "it is a folder";
        return "";
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        why = "it cannot be opened";
        return "";
    }
    std::string bytes;
    char buf[65536];
    while (in.read(buf, sizeof buf) || in.gcount() > 0) {
        bytes.append(buf, static_cast<std::size_t>(in.gcount()));
        if (bytes.size() > (64u << 20)) {
            why = "it is far too large to be a replay";
            return "";
        }
    }
    if (bytes.empty()) why = "it is empty";
    return bytes;
}

/// Opens a file dropped on the window or given on the command line: watched with the controls, then
/// back to the menu. A file that is no replay this build can play is refused, said on the screen and
/// in the log.
void watchFile(Engine& engine, const std::string& path) {
    auto* replays = engine.system<engine::ReplayService>();
    if (!replays) return;
    std::string why;
    // A link given as it is (the browser's page passes its fragment, "#replay=...").
    const bool link = path.find(engine::Recording::kLinkKey) != std::string::npos && !fs::exists(path);
    const std::string bytes = link ? path : readReplayFile(path, why);
    if (why.empty())
        why = replays->watch(bytes);
    else
        replays->notify("This replay cannot be opened: " + why);
    if (!why.empty()) engine::logWarning((link ? std::string("the replay link") : path) + ": " + why);
}

/// Finds the target of a "click": an object path ("/Canvas/Panel/Button") or a tag.
engine::GameObject* findTarget(Engine& e, const std::string& what) {
    if (!what.empty() && what[0] == '/') return e.findByPath(what);
    return e.findWithTag(what);
}

class Runner {
public:
    Runner(Options o, Engine& e, engine::Display& d, engine::AdService& ads, engine::AudioSystem& audio,
           engine::ReplayService& replays, const Script* s, const StopSignals& stop)
        : opt_(std::move(o)), engine_(e), display_(d), ads_(ads), audio_(audio), replays_(replays),
          script_(s), stop_(stop) {
        if (script_) {
            for (const auto& c : script_->commands())
                commands_.push_back(&c);
            std::stable_sort(
                commands_.begin(), commands_.end(),
                [](const Script::Command* a, const Script::Command* b) { return a->frame < b->frame; });
        }
    }

    int run() {
        while (step()) {
        }
        return finish();
    }

    /// One program frame: input, script commands, the engine's frame and its drawing. False, with
    /// nothing run, once the run is over (the frame limit, a quit command, the window closed).
    bool step() {
        // A stop signal is looked at between frames, so the frame it came in ends as usual.
        if ((opt_.frames >= 0 && frame_ > opt_.frames) || stop_.requested() || replays_.over()) return false;
        engine_.input().beginFrame();
        if (pendingTapRelease_) {
            engine_.input().releasePointer();
            pendingTapRelease_ = false;
        }
        runCommands(frame_);
        if (quit_) return false;
        if (!display_.pollEvents(engine_.input())) return false;
        for (const std::string& dropped : display_.takeDroppedFiles())
            watchFile(engine_, dropped);
        ++frame_;
        float dt = kHeadlessFrame;
        if (!opt_.headless) {
            auto now = std::chrono::steady_clock::now();
            dt = clock_.step(std::chrono::duration<float>(now - last_).count());
            last_ = now;
        }
        if (ads_.showing() && !adFrame(dt)) return true;
        engine_.frame(dt);
        // A replay at 2x or 4x, or going fast to a moment, runs more frames before this one is drawn.
        while (replays_.runAnotherFrame())
            engine_.frame(dt);
        if (!opt_.headless) {
            display_.draw(engine_);
            if (opt_.quitAtCompleteFrame && complete()) {
                std::printf("complete frame %ld\n", frame_ - 1);
                std::fflush(stdout);
                quit_ = true;
            }
        }
        return true;
    }

    /// After the last frame: the dump, the screenshot and the sound asked for. Returns the exit code.
    int finish() {
        replays_.flush();
        int failed = 0;
        if (!opt_.replay.empty()) {
            replays_.conclude();
            if (!replays_.verdict().empty()) {
                engine::logError(opt_.replay + ": " + replays_.verdict());
                failed = kExitReplayDiverged;
            }
        }
        // Every output asked for is tried, so one full disk shows all it cost.
        bool written = opt_.dump.empty() || engine::StateDump::write(engine_, opt_.dump);
        if (!opt_.record.empty()) written = writeRecording() && written;
        if (!opt_.screenshot.empty()) {
            display_.draw(engine_);
            written = display_.saveScreenshot(opt_.screenshot) && written;
        }
        written = audio_.finishOutput() && written;
        if (!written) engine::logError("an output could not be written (see above); the run failed");
        return !written ? kExitOutputFailed : failed;
    }

private:
    /// --record: the run played, whole or not at all.
    bool writeRecording() {
        std::optional<engine::Recording> run = replays_.runToKeep();
        if (!run) {
            engine::logWarning("--record " + opt_.record + ": no run was played, so nothing is recorded");
            return true;
        }
        if (std::string why = engine::WholeFile::write(opt_.record, run->toBytes()); !why.empty()) {
            engine::logWarning("cannot write the recording to " + opt_.record + " (" + why + ")");
            return false;
        }
        return true;
    }

    /// Whether the frame just presented drew every image of the interface from its own raster (the
    /// first screen, the menu, is all interface).
    bool complete() const {
        const auto& drawn = display_.drawnImages();
        return !drawn.empty() && std::all_of(drawn.begin(), drawn.end(), [](const engine::DrawnImage& d) {
            return d.shown == engine::DrawnImage::Shown::Whole;
        });
    }

    /// A program frame under an ad: the game stands still (no engine frame), the pointer reaches only
    /// the ad's close button, which lies above everything, and the last game frame is drawn beneath the
    /// ad. True once the ad has gone, so this frame's game frame runs and gets the ad's result.
    bool adFrame(float dt) {
        display_.afterInput(engine_);
        ads_.updateShowing(dt);
        display_.afterFrame(engine_);
        if (!ads_.showing()) return true;
        if (!opt_.headless) display_.draw(engine_);
        return false;
    }

    void runCommands(long frame) {
        auto& input = engine_.input();
        while (next_ < commands_.size() && commands_[next_]->frame == frame) {
            const Script::Command& c = *commands_[next_++];
            if (byHand(c)) input.noteHands();
            if (c.name == "down")
                input.pressPointer({c.x, c.y});
            else if (c.name == "move")
                input.movePointer({c.x, c.y});
            else if (c.name == "up")
                input.releasePointer();
            else if (c.name == "tap") {
                input.pressPointer({c.x, c.y});
                pendingTapRelease_ = true;
            } else if (c.name == "touch") {
                if (c.args[1] == "down")
                    input.touchDown(c.finger, {c.x, c.y});
                else if (c.args[1] == "move")
                    input.touchMove(c.finger, {c.x, c.y});
                else
                    input.touchUp(c.finger);
            } else if (c.name == "click")
                click(c);
            else if (c.name == "joystick")
                input.setStickOverride(engine::Vec2{c.x, c.y});
            else if (c.name == "key")
                input.setKey(c.args[0], c.args[1] == "down");
            else if (c.name == "wheel")
                input.addWheel({c.x, c.y});
            else if (c.name == "ad")
                ads_.decideNext(c.args[0] == "finished"  ? engine::ShowResult::Finished
                                : c.args[0] == "skipped" ? engine::ShowResult::Skipped
                                                         : engine::ShowResult::Failed);
            else if (c.name == "dump") {
                if (!engine::StateDump::write(engine_, c.args[0])) failedOutput(c);
            } else if (c.name == "screenshot") {
                display_.draw(engine_);
                if (!display_.saveScreenshot(c.args[0])) failedOutput(c);
            } else if (c.name == "quit")
                quit_ = true;
        }
    }

    void click(const Script::Command& c) {
        engine::GameObject* target = findTarget(engine_, c.args[0]);
        if (!target) fail(c, "no active object '" + c.args[0] + "' to click");
        // A click is whatever the object's button does on release: its bound "Click" operation.
        for (const auto& comp : target->components())
            if (const engine::Operation* op = comp->type().findOperation("Click")) {
                // It reaches the game beside the input, so the recording keeps it with the frame.
                replays_.noteClick(*target);
                op->invoke(comp->type().self(comp.get()), {});
                return;
            }
        fail(c, "object '" + c.args[0] + "' has no button to click");
    }

    [[noreturn]] void fail(const Script::Command& c, const std::string& why) {
        throw ScriptRunError{script_->file() + ":" + std::to_string(c.line) + ": " + why};
    }

    [[noreturn]] void failedOutput(const Script::Command& c) {
        throw OutputError{script_->file() + ":" + std::to_string(c.line) + ": " + c.name + " " + c.args[0] +
                          " could not be written (see above); the run failed"};
    }

    Options opt_;
    Engine& engine_;
    engine::Display& display_;
    engine::AdService& ads_;
    engine::AudioSystem& audio_;
    engine::ReplayService& replays_;
    const Script* script_;
    const StopSignals& stop_;
    std::vector<const Script::Command*> commands_;
    std::size_t next_ = 0;
    long frame_ = 1;
    std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
    FrameClock clock_;
    bool pendingTapRelease_ = false;
    bool quit_ = false;
};

/// Logs an error that ends a run and returns its exit code; any other exception goes on.
int endOfRun(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const engine::DataError& e) {
        engine::logError(e.what());
        return kExitBadData;
    } catch (const ScriptRunError& e) {
        engine::logError(e.message);
        return kExitBadArguments;
    } catch (const OutputError& e) {
        engine::logError(e.message);
        return kExitOutputFailed;
    }
}

} // namespace

int runTowSmash(int argc, const char* const* argv, FrameDriver drive) {
    CLI::App cli{"Tow Smash: drive, tow the ball, smash every enemy it touches."};
    Options opt;
    cli.add_option("--assets", opt.assets, "Asset folder (default: the game's own)")
        ->check(CLI::ExistingDirectory);
    cli.add_option("--scene", opt.scene,
                   "Start scene, by name or build index; a level plays in its own mode (challenge or "
                   "endless); an unknown one exits with 3");
    cli.add_flag("--headless", opt.headless, "No window and no sound device; fixed 1/60 s frames");
    cli.add_option("--frames", opt.frames, "Quit after this many frames")->check(CLI::NonNegativeNumber);
    cli.add_option("--seed", opt.seed, "Seed of the random numbers");
    cli.add_option(
        "--prefs", opt.prefs,
        "Preferences file (default: $TOWSMASH_PREFS or the user data folder; \"\": in memory only)");
    cli.add_option("--script", opt.script, "Input script: one 'FRAME COMMAND ARGS' a line");
    cli.add_option("--dump", opt.dump, "Write the state dump here at the end");
    cli.add_option("--screenshot", opt.screenshot, "Write a PNG of the last frame here at the end");
    cli.add_option("--size", opt.size, "Window or view size, WxH pixels (default 540x960)");
    cli.add_option("--audio-out", opt.audioOut, "Render the game's sound into this WAV file");
    cli.add_flag("--autoplay", opt.autoplay, "The game plays itself (soak tests, benchmarks)");
    cli.add_option("--attract", opt.attract,
                   "Seconds the menu waits untouched before the game plays itself until a touch or key "
                   "(0: never; default 30; never with --autoplay)")
        ->check(CLI::NonNegativeNumber);
    cli.add_option("--record", opt.record,
                   "Write the recording of the run played (the last one other than the main menu) here at "
                   "the end");
    cli.add_option("--replay", opt.replay,
                   "Play this recording (in a window or headless) and stop at its end; its state is then "
                   "checked against the recorded one (exit code 4 when it is not the same)");
    cli.add_option("replay-file", opt.watch,
                   "A .towsmash-replay file (or a replay link) to watch, then play on from the menu");
    cli.add_flag("--clips-later", opt.clipsLater,
                 "The sound clips arrive while the game runs (the browser page makes them): until then the "
                 "music waits and other sounds are skipped");
    cli.add_flag("--another-copy-runs", opt.anotherCopyRuns,
                 "Another copy of the game holds the preferences file (the browser page's second tab): play "
                 "with what it has saved and save nothing");
    cli.add_option("--print-acknowledged-writes", opt.ackLog,
                   "For tests: append KEY=VALUE to this file as each preference write is committed");
    cli.add_flag("--quit-at-complete-frame", opt.quitAtCompleteFrame,
                 "For benchmarks: in a window, print 'complete frame N' once a presented frame drew every "
                 "image from its own raster, and quit");
    cli.set_version_flag("--version", std::string("towsmash ") + TOWSMASH_VERSION);
    cli.footer(
        "Exit codes: 0 done (also when stopped by SIGTERM or SIGINT, after writing what was asked);\n"
        "1 an output (--dump, --screenshot, --audio-out, --record, a script's dump or screenshot) could\n"
        "not be written; 2 bad arguments or script, or an output folder that is missing or not\n"
        "writable; 3 bad data: a malformed scene, template or build list, an unknown scene, or a\n"
        "--replay that is damaged or another version's; 4 a --replay that did not reach the state\n"
        "it recorded (\"this replay diverged at frame N\").");
    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        int code = cli.exit(e);
        return code == 0 ? 0 : kExitBadArguments;
    }

    int width = 0, height = 0;
    if (!parseSize(opt.size, width, height)) {
        engine::logError("--size: expected WxH such as 540x960, got '" + opt.size + "'");
        return kExitBadArguments;
    }

    std::optional<Script> script;
    if (!opt.script.empty()) {
        try {
            script = Script::load(opt.script);
        } catch (const Script::Error& e) {
            engine::logError(e.what());
            return kExitBadArguments;
        }
    }

    std::optional<engine::Recording> replay;
    if (!opt.replay.empty()) {
        if (!opt.scene.empty() || opt.autoplay || !opt.watch.empty()) {
            engine::logError("--replay plays a recording as it was: no --scene, --autoplay or file to watch "
                             "beside it");
            return kExitBadArguments;
        }
        std::string why;
        const std::string bytes = readReplayFile(opt.replay, why);
        try {
            if (why.empty()) replay = engine::Recording::fromFileBytes(bytes);
        } catch (const engine::Recording::Error& e) {
            why = e.what();
        }
        if (why.empty()) why = replay->problem();
        if (!why.empty()) {
            engine::logError(opt.replay + ": " + why);
            return kExitBadData;
        }
        // It needs none of the player's saved values (it brings its own), and must touch none.
        if (!opt.prefs) opt.prefs = "";
        // A run that began beside what the menu keeps (its music) starts from the menu's first frame.
        opt.scene = replay->kept.empty() ? replay->scene : "0";
        opt.attract = 0.0f;
    }

    if (std::string problems = unwritableOutputs(opt, script ? &*script : nullptr); !problems.empty()) {
        engine::logError(problems);
        return kExitBadArguments;
    }

    std::optional<AckLog> ackLog;
    if (!opt.ackLog.empty()) {
        ackLog.emplace(opt.ackLog);
        if (!ackLog->ok()) {
            engine::logError("--print-acknowledged-writes: cannot write '" + opt.ackLog + "'");
            return kExitBadArguments;
        }
    }

    Engine::Options eo;
    // Given folders first, so a test scene or a mod can replace any file and still use the rest.
    for (const auto& a : opt.assets)
        eo.assetRoots.emplace_back(a);
    const GameData data = GameData::locate();
    eo.assetRoots.insert(eo.assetRoots.end(), data.assetRoots.begin(), data.assetRoots.end());
    eo.prefsPath = opt.prefs ? *opt.prefs : engine::Prefs::defaultPath();
    eo.anotherCopyRuns = opt.anotherCopyRuns;
    const std::uint32_t seed =
        opt.seed
            ? *opt.seed
            : (opt.headless
                   ? 1u
                   : static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    eo.seed = seed;

    // From here on SIGTERM and SIGINT end the run cleanly instead of killing it, and a file-size limit
    // fails the write past it instead.
    const StopSignals stop;
    try {
        Engine engine(std::move(eo));
        if (ackLog)
            engine.prefs().setWriteObserver(
                [&ackLog](std::string_view key, std::string_view value) { ackLog->write(key, value); });
        std::string start = opt.scene;
        if (start.empty()) {
            if (engine.assets().buildList().empty())
                throw engine::DataError("scenes/build.json: no scenes to start with");
            start = "0";
        }
        // Systems run in the order they are added: autoplay's stick values first (or the attract mode's,
        // which also takes the input that ends it), then the display's routing of input to the user
        // interface, which hands them to the on-screen joystick.
        if (opt.autoplay)
            engine.addSystem(std::make_unique<Autoplay>(seed));
        else if (opt.attract > 0.0f)
            engine.addSystem(std::make_unique<AttractMode>(opt.attract, seed));
        // Between them and the display: the input is recorded as the drivers left it, and a replay's
        // takes its place before the user interface routes it.
        auto* replays = engine.addSystem(std::make_unique<engine::ReplayService>(engine));
        replays->keepLastRun(!opt.record.empty());
        replays->setDrawn(!opt.headless);
        if (const std::string& prefsFile = engine.prefs().path(); !prefsFile.empty())
            replays->setSaveFolder((fs::path(prefsFile).parent_path() / "replays").string());
        auto* display = engine.addSystem(engine::Display::create(opt.headless, width, height));
        engine.input().setScreenSize(width, height);
        engine::AudioSystem::Mode audioMode = !opt.audioOut.empty() ? engine::AudioSystem::Mode::RenderToFile
                                              : opt.headless        ? engine::AudioSystem::Mode::Silent
                                                                    : engine::AudioSystem::Mode::Device;
        auto* audio = engine.addSystem(engine::AudioSystem::create(audioMode, opt.audioOut));
        if (opt.clipsLater) audio->expectClips();
        auto* ads = engine.addSystem(std::make_unique<engine::AdService>(
            engine, engine::AdConfig::load(engine::AdConfig::locate(data.home / "assets"))));
        engine.loadSceneNow(start);
        if (replay) {
            if (std::string why =
                    replays->play(std::move(*replay), {engine::ReplayService::After::Quit, false});
                !why.empty())
                throw engine::DataError(opt.replay + ": " + why);
        } else if (!opt.watch.empty()) {
            watchFile(engine, opt.watch);
        } else if (!opt.scene.empty()) {
            // A level started from the command line plays in its own mode, as the menu would have
            // started it: the clock (tag "TimeText") marks a challenge level, the wave controller (tag
            // "Enemy") the endless arena. Only the mode is stored; the place on the ladder stays.
            const int challenge = engine.findWithTag("TimeText") ? 1 : engine.findWithTag("Enemy") ? 0 : -1;
            if (challenge >= 0) {
                game::PrefKeys::isChallange.set(engine.prefs(), challenge);
                replays->amendStart(std::string(game::PrefKeys::isChallange.name()), challenge);
            }
        }
        Runner runner(opt, engine, *display, *ads, *audio, *replays, script ? &*script : nullptr, stop);
        if (!drive) return runner.run();
        // The driver calls the frames from outside this function's handlers, so each frame turns an
        // error that ends the run into its exit code itself.
        int failed = 0;
        return drive(
            engine,
            [&runner, &failed] {
                try {
                    return runner.step();
                } catch (...) {
                    failed = endOfRun(std::current_exception());
                    return false;
                }
            },
            [&runner, &failed] { return failed ? failed : runner.finish(); });
    } catch (...) {
        return endOfRun(std::current_exception());
    }
}

} // namespace app
