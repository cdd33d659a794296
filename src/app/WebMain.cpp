// The program in a browser page (the browser build's main). Before it runs, the page has unpacked the
// assets and read the saved preferences back from IndexedDB (web/storage.js); it gives the arguments.
// Between frames the page tells the game what a phone does to it (web/page.js): the page hidden, the
// back gesture, the safe area; after each frame the game tells the page whether a run is in play (to
// keep the screen awake) and asks it to vibrate.

#include "app/App.h"
#include "engine/audio/AudioSystem.h"
#include "engine/debug/StateDump.h"
#include "engine/prefs/Prefs.h"
#include "engine/scene/Engine.h"
#include "engine/ui/Button.h"
#include "engine/ui/FocusScope.h"
#include "game/screens/PauseMenu.h"

#include <SDL2/SDL.h>
#include <cmath>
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
// web/page.js: a run is in play (the screen is kept awake) or not.
EM_JS(void, reportRunInPlay, (bool playing), { Module["runInPlay"](playing); });
// web/page.js: a short vibration, where the browser can vibrate.
EM_JS(void, vibrate, (int ms), { Module["vibrate"](ms); });
// web/page.js: the safe area's insets on the canvas in its own pixels (top, right, bottom, left).
EM_JS(void, readSafeArea, (float* out), {
    var inset = Module["safeArea"]();
    for (var i = 0; i < 4; i++)
        HEAPF32[(out >> 2) + i] = inset[i];
});

/// A frame's worth of the checks below is skipped in between: whether a run is in play walks the
/// scene, and the screen's wake lock need not follow it to the frame.
constexpr int kRunCheckEvery = 15;

struct BrowserRun {
    engine::Engine& engine;
    std::function<bool()> step;
    std::function<int()> finish;
    std::uint64_t persisted = 0;
    std::uint64_t buzzed = 0;
    int sinceRunCheck = 0;
    bool inRun = false;
    bool drawn = false;
};

BrowserRun* running = nullptr;

/// The page's safe area, in the canvas's pixels, which the game lays out in.
void takeSafeArea(engine::Engine& engine) {
    float inset[4] = {};
    readSafeArea(inset);
    engine.input().setSafeArea({inset[0], inset[1], inset[2], inset[3]});
}

game::PauseMenu* pauseMenuOf(engine::Engine& engine) {
    return engine.findComponent<game::PauseMenu>();
}

void browserFrame(void* arg) {
    BrowserRun& run = *static_cast<BrowserRun*>(arg);
    takeSafeArea(run.engine);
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
    if (const engine::Haptics& buzz = run.engine.haptics(); buzz.pulses() != run.buzzed) {
        run.buzzed = buzz.pulses();
        vibrate(static_cast<int>(std::lround(buzz.seconds() * 1000.0f)));
    }
    if (++run.sinceRunCheck >= kRunCheckEvery) {
        run.sinceRunCheck = 0;
        const game::PauseMenu* pause = pauseMenuOf(run.engine);
        const bool inRun = pause && pause->RunInPlay();
        if (inRun != run.inRun) {
            run.inRun = inRun;
            reportRunInPlay(inRun);
        }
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

/// web/page.js: the page went out of sight or lost the focus (the phone's home screen, another tab,
/// a call, the phone turned sideways in a tab): a run in play pauses through the game's own pause.
EMSCRIPTEN_KEEPALIVE void towsmash_away() {
    if (!running) return;
    if (game::PauseMenu* pause = pauseMenuOf(running->engine)) pause->PauseWhenAway();
}

/// web/page.js: the phone's back gesture in the installed app. In a level it is Escape (it pauses a
/// run, resumes from the pause panel, and is never a way out of the game); in the menu it is Escape
/// while a panel that Escape closes is open. Returns whether the game took it: when it did not, the
/// page lets the next back gesture leave.
EMSCRIPTEN_KEEPALIVE bool towsmash_back() {
    if (!running) return false;
    engine::Engine& engine = running->engine;
    bool takes = pauseMenuOf(engine) != nullptr;
    if (!takes)
        engine.forEachActive([&takes](engine::GameObject& go) {
            if (auto* scope = go.getComponent<engine::FocusScope>();
                scope && scope->enabled() && scope->cancelButton)
                takes = true;
            return !takes;
        });
    if (!takes) return false;
    // Pressed and let go, for the next frame's events, as the key would be.
    for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
        SDL_Event key{};
        key.type = type;
        key.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        key.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
        key.key.keysym.sym = SDLK_ESCAPE;
        SDL_PushEvent(&key);
    }
    return true;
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
