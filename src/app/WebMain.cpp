// The program in a browser page (the browser build's main). Before it runs, web/shell.js has unpacked
// the assets, put the sound clips the page has made in place and read the saved preferences back from
// IndexedDB; the page gives the arguments.

#include "app/App.h"
#include "engine/audio/AudioSystem.h"
#include "engine/debug/StateDump.h"
#include "engine/prefs/Prefs.h"
#include "engine/scene/Engine.h"

#include <cstdint>
#include <emscripten.h>
#include <functional>
#include <utility>

namespace {

// web/shell.js: copies the preference files into IndexedDB (one copy at a time, the latest last).
EM_JS(void, persistPrefs, (), { Module["persistPrefs"](); });
// web/index.html: the first frame is on the screen (the loading text goes).
EM_JS(void, reportFirstFrame, (), { Module["firstFrame"](); });
// web/index.html: says on the page that the game has stopped, and why.
EM_JS(void, reportEnd, (int code), { Module["gameEnded"](code); });

struct BrowserRun {
    engine::Engine& engine;
    std::function<bool()> step;
    std::function<int()> finish;
    std::uint64_t persisted = 0;
    bool drawn = false;
};

BrowserRun* running = nullptr;

void browserFrame(void* arg) {
    BrowserRun& run = *static_cast<BrowserRun*>(arg);
    const bool more = run.step();
    if (!run.drawn) {
        run.drawn = true;
        reportFirstFrame();
    }
    // Each committed write goes on to IndexedDB at once: a phone may end a hidden tab without warning.
    const std::uint64_t changes = run.engine.prefs().changes();
    if (changes != run.persisted) {
        run.persisted = changes;
        persistPrefs();
    }
    if (!more) {
        emscripten_cancel_main_loop();
        reportEnd(run.finish());
    }
}

/// Hands the frames to the browser, one per display refresh (requestAnimationFrame), and never
/// returns: emscripten leaves main() by throwing past its callers, keeping their stack frames, so the
/// engine and everything else that runTowSmash() holds stay alive for the frames. That holds only
/// while no caller between main() and here has a cleanup pending at its call, which would give up the
/// stack above it: so main() below makes no temporaries around its call, and the driver is a plain
/// function pointer.
int browserLoop(engine::Engine& engine, std::function<bool()> step, std::function<int()> finish) {
    running = new BrowserRun{engine, std::move(step), std::move(finish)};
    emscripten_set_main_loop_arg(browserFrame, running, 0, true);
    return 0;
}

} // namespace

// What the page's tests (and anyone at the browser's console) can ask the running game, through
// Module.ccall. Neither changes the game.
extern "C" {

/// Writes the state dump (docs/dump-format.md) to `path` in the page's file system; false before the
/// first frame or when it cannot be written.
EMSCRIPTEN_KEEPALIVE bool towsmash_dump(const char* path) {
    return running && engine::StateDump::write(running->engine, path);
}

/// The saved preference `key` as an int, or `def`.
EMSCRIPTEN_KEEPALIVE int towsmash_pref_int(const char* key, int def) {
    return running ? running->engine.prefs().getInt(key, def) : def;
}

/// web/shell.js: the sound clips the game was started without (--clips-later) are in place now.
EMSCRIPTEN_KEEPALIVE void towsmash_clips_arrived() {
    if (!running) return;
    if (auto* audio = running->engine.system<engine::AudioSystem>()) audio->clipsArrived();
}
}

int main(int argc, char** argv) {
    // Returns only when the game could not start (bad data, bad arguments); the page says so.
    const int code = app::runTowSmash(argc, argv, browserLoop);
    reportEnd(code);
    return code;
}
