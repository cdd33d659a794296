// The page's side of the game, run inside the game's module before main() (emcc --pre-js).
//
// - The sound clips: web/index.html has a worker make them while the game downloads; they are
//   written where the game opens them whenever they come, the game does not wait for them.
// - The saved preferences: web/storage.js.
// - Sound: browsers start a page's audio suspended until the player touches it.
// - The drawing size: the canvas has at most kMaxDrawingScale device pixels per CSS pixel.

(function () {
  "use strict";

  var soundsDir = "/generated/sounds";

  // The most device pixels per CSS pixel the game draws; the browser scales the canvas up to the
  // screen's own density. A phone at 3x (390 x 844 CSS pixels, 1170 x 2532 on the glass) is drawn at
  // 682 x 1477, a third of the pixels. Measured in headless Chromium on 3 cores (docs/performance.md):
  // the full size held 17 to 37 frames a second, 2x 50 to 59 (60 only on a quiet machine), 1.75x
  // held 58 with the machine busy. Text and images are rasterised at the drawing size, so they are as
  // sharp as the drawing; the scaling up softens their edges a little (docs/web.md compares them).
  // The address can ask for another cap (index.html?density=3) to compare.
  var kMaxDrawingScale = 1.75;
  var asked = Number(new URLSearchParams(location.search).get("density"));
  var maxScale = asked > 0 ? asked : kMaxDrawingScale;
  Module["drawingScale"] = function () {
    return Math.min(window.devicePixelRatio || 1, maxScale);
  };

  // The clips web/index.html has the worker make, as the files the game opens. The game does not
  // wait for them: when they are not there by the time it starts, it starts with --clips-later (the
  // music waits for them, other sounds before them are skipped) and is told when they are.
  var clipsHere = false;
  var gameStarted = false;
  var made = window.towsmashSounds || Promise.resolve({ error: "the page started no sound worker" });
  made.then(function (result) {
    if (result.files) {
      FS.mkdirTree(soundsDir);
      Object.keys(result.files).forEach(function (name) {
        FS.writeFile(soundsDir + "/" + name, new Uint8Array(result.files[name]), { canOwn: true });
      });
    } else {
      console.warn("Tow Smash: the sound clips could not be made (" + result.error + "); the game plays without them");
    }
    clipsHere = true;
    Module["clipsArrivedAt"] = performance.now();
    if (gameStarted) Module["ccall"]("towsmash_clips_arrived", null, [], []);
  });
  // Right before main(): the arguments are still the game's to have.
  var then = Module["onRuntimeInitialized"];
  Module["onRuntimeInitialized"] = function () {
    if (then) then();
    gameStarted = true;
    if (!clipsHere) Module["arguments"].push("--clips-later");
  };

  // Every audio context the game makes is resumed by the first touch, click or key. Browsers count a
  // touch only when the finger lifts, so "touchend" and "pointerup" are listened to as well.
  var contexts = (Module["audioContexts"] = []);
  var Base = window.AudioContext || window.webkitAudioContext;
  if (Base) {
    var Tracked = function (options) {
      var ctx = options === undefined ? new Base() : new Base(options);
      contexts.push(ctx);
      return ctx;
    };
    Tracked.prototype = Base.prototype;
    window.AudioContext = Tracked;
    var quietly = function (promise) {
      // Before the first touch a resume is refused; the next touch tries again.
      if (promise && promise.catch) promise.catch(function () {});
    };
    var resume = function () {
      contexts.forEach(function (ctx) {
        if (ctx.state === "suspended" && !document.hidden) quietly(ctx.resume());
      });
    };
    ["touchend", "pointerup", "mousedown", "keydown"].forEach(function (type) {
      document.addEventListener(type, resume, true);
    });
    // Nothing plays in a hidden tab (its frames stop too); it picks up where it was when shown again.
    document.addEventListener("visibilitychange", function () {
      contexts.forEach(function (ctx) {
        if (document.hidden && ctx.state === "running") quietly(ctx.suspend());
        else if (!document.hidden && ctx.state === "suspended") quietly(ctx.resume());
      });
    });
  }
})();
