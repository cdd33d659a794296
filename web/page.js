// The page around the game (web/index.html): the game's Module and its arguments, the loading and
// error texts, the notices, the sound worker, the service worker that keeps the build for offline
// play (sw.js, which brings a new build in at the next launch), and a phone's habits: the run pauses
// when the page is hidden, the screen stays awake during a run, the crash vibrates, the notch's safe
// area reaches the game's layout, the back gesture of the installed app is the game's Escape, and a
// phone held sideways in a tab is asked to be turned upright. What runs inside the game's module is in
// web/shell.js and web/storage.js.

(function () {
  "use strict";

  var status = document.getElementById("status");
  var show = function (text) {
    status.textContent = text;
    status.style.display = text ? "" : "none";
  };

  // The page's notices, by what they are about; each stays until it is withdrawn or tapped away.
  var noticeBox = document.getElementById("notice");
  var notices = {};
  var showNotices = function () {
    noticeBox.textContent = Object.keys(notices)
      .map(function (k) {
        return notices[k];
      })
      .join(" ");
  };
  noticeBox.addEventListener("click", function () {
    notices = {};
    showNotices();
  });

  // The sound clips are made in a worker of their own (soundgen.js), started once the menu is on the
  // screen so that it does not hold up the game's start; the game does not wait for them, web/shell.js
  // hands them over when they come.
  var makeSounds;
  window.towsmashSounds = new Promise(function (done) {
    makeSounds = function () {
      try {
        var worker = new Worker("soundgen.js");
        worker.onmessage = function (e) {
          done(e.data);
          worker.terminate();
        };
        worker.onerror = function (e) {
          e.preventDefault();
          done({ error: e.message });
        };
      } catch (e) {
        done({ error: String(e) });
      }
    };
  });

  // A few of the game's options can be given in the address, for trying things and for tests:
  // index.html?scene=Sandbox&seed=7&autoplay
  var query = new URLSearchParams(location.search);
  var args = ["--prefs", "/prefs/prefs.sqlite3"];
  ["scene", "seed"].forEach(function (name) {
    if (query.has(name)) args.push("--" + name, query.get(name));
  });
  if (query.has("autoplay")) args.push("--autoplay");
  // A shared run: the game opens the link it came by and plays it.
  // Only the fragment is handed over: a "replay=" elsewhere in the address is none of the game's.
  var sharedRun = function () {
    return /^#replay=/.test(location.hash);
  };
  if (sharedRun()) args.push(location.hash);
  // Another run's link opened in this tab: the page starts again with it.
  window.addEventListener("hashchange", function () {
    if (sharedRun()) location.reload();
  });
  // The page acts as the installed app does (the back gesture) also in a tab: for trying it, and for
  // tests, whose browser cannot install it.
  var installed =
    query.has("app") ||
    ["fullscreen", "standalone", "minimal-ui"].some(function (mode) {
      return matchMedia("(display-mode: " + mode + ")").matches;
    });

  var workers = "serviceWorker" in navigator && window.isSecureContext ? navigator.serviceWorker : null;

  window.Module = {
    canvas: document.getElementById("canvas"),
    arguments: args,
    setStatus: function (text) {
      // emcc reports the download as "Downloading data... (loaded/total)".
      var m = /\((\d+(\.\d+)?)\/(\d+)\)/.exec(text);
      if (m) show("Loading… " + Math.round((100 * m[1]) / m[3]) + "%");
    },
    notice: function (key, text) {
      if (text) notices[key] = text;
      else delete notices[key];
      showNotices();
    },
    firstFrame: function () {
      window.towsmashFirstFrame = performance.now();
      show("");
      if (installed) catchBack();
      // After this frame is on the screen.
      setTimeout(function () {
        makeSounds();
        keepForOffline();
      }, 0);
    },
    gameEnded: function (code) {
      show(
        code === 0
          ? "The game has ended. Reload the page to play again."
          : "The game stopped on an error (see the browser's console). Reload the page to try again."
      );
    },
    // A run's link: this page's address with the run after "#replay=". Where the browser has a share
    // sheet (phones) it goes there; otherwise it is copied. The last one is kept for tests.
    shareReplay: function (text) {
      // The page itself, without the options its own address may carry (?autoplay and the like).
      var link = location.origin + location.pathname + "#replay=" + text;
      window.towsmashLastShare = link;
      if (navigator.share) {
        navigator.share({ title: "Tow Smash", text: "Watch my run in Tow Smash", url: link }).catch(function () {});
        return 1;
      }
      if (navigator.clipboard && window.isSecureContext) {
        navigator.clipboard.writeText(link).catch(function (e) {
          console.warn("Tow Smash: the run's link could not be copied (" + e + ")");
        });
        return 2;
      }
      return 0;
    },
    onAbort: function (what) {
      show("The game stopped on an error: " + what + ". Reload the page to try again.");
    },
    runInPlay: function (playing) {
      wantAwake = playing;
      if (playing && window.towsmashFirstFrame) arm();
      if (playing) keepAwake();
      else if (wakeLock) {
        wakeLock.release().catch(function () {});
        wakeLock = null;
      }
    },
    vibrate: function (ms) {
      try {
        if (navigator.vibrate) navigator.vibrate(ms);
      } catch (e) {}
    },
    safeArea: function () {
      var scale = cssWidth > 0 ? canvas.width / cssWidth : 1;
      return cssInsets.map(function (v) {
        return v * scale;
      });
    },
    // For tests and the console: whether the screen is being kept awake.
    screenKeptAwake: function () {
      return !!wakeLock;
    },
  };
  window.addEventListener("error", function (e) {
    if (!window.towsmashFirstFrame) show("The game could not start: " + e.message);
  });

  // Calls into the running game (src/app/WebMain.cpp); nothing before its first frame.
  function tellGame(name) {
    if (!window.towsmashFirstFrame) return false;
    try {
      return Module["ccall"](name, "boolean", [], []);
    } catch (e) {
      return false;
    }
  }

  // Out of sight (the home screen, another tab or app, a call) or out of focus: a run pauses through
  // the game's own pause, so the pause panel waits for the player's return, and the level music stops
  // with it (web/shell.js also suspends the page's sound while it is hidden). The menu loses nothing.
  var away = function () {
    tellGame("towsmash_away");
  };
  document.addEventListener("visibilitychange", function () {
    if (document.hidden) away();
    else keepAwake();
  });
  window.addEventListener("blur", away);
  window.addEventListener("pagehide", away);

  // The screen stays awake while a run is played (the game says when, Module.runInPlay) and may sleep
  // in the menu. The browser lets go of the lock whenever the page is hidden; it is asked again when
  // the page shows.
  var wakeLock = null;
  var wantAwake = false;
  var asking = false;
  function keepAwake() {
    if (!wantAwake || wakeLock || asking || document.hidden || !navigator.wakeLock) return;
    asking = true;
    navigator.wakeLock.request("screen").then(
      function (lock) {
        asking = false;
        if (!wantAwake) return lock.release();
        wakeLock = lock;
        lock.addEventListener("release", function () {
          if (wakeLock === lock) wakeLock = null;
        });
      },
      function () {
        // Refused (a battery saver, no permission): the screen sleeps as it would.
        asking = false;
      }
    );
  }

  // The safe area's insets on the canvas, in the canvas's own pixels: where a notch or rounded corners
  // cover the screen, the game keeps its buttons and the HUD clear of them. The CSS insets and the
  // canvas's place are measured when the window changes; the canvas's own pixels (which SDL sets
  // from the drawing scale) are counted at each frame.
  var cssInsets = [0, 0, 0, 0];
  var cssWidth = 0;
  var probe = document.getElementById("safe-area");
  var canvas = document.getElementById("canvas");
  function measureSafeArea() {
    var style = getComputedStyle(probe);
    var rect = canvas.getBoundingClientRect();
    var on = function (inset, gap) {
      return Math.max(0, (parseFloat(inset) || 0) - gap);
    };
    cssWidth = rect.width;
    cssInsets = [
      on(style.paddingTop, rect.top),
      on(style.paddingRight, innerWidth - rect.right),
      on(style.paddingBottom, innerHeight - rect.bottom),
      on(style.paddingLeft, rect.left),
    ];
  }
  measureSafeArea();
  window.addEventListener("resize", measureSafeArea);
  window.addEventListener("orientationchange", measureSafeArea);

  // A phone held sideways in a tab shows the "turn your phone upright" picture (web/index.html), and a
  // run pauses under it.
  var sideways = matchMedia("(orientation: landscape) and (pointer: coarse) and (max-height: 500px)");
  sideways.addEventListener("change", function () {
    if (sideways.matches) away();
  });

  // The installed app's back gesture: the game's Escape. One extra history entry is kept under the
  // game; a back gesture takes it, the game gets Escape and the entry is put back. When the game does
  // not want it (the main menu with no panel open), the next back gesture leaves as usual, unless the
  // player plays on first: a touch, a key or a run puts the entry back.
  var armed = false;
  function arm() {
    if (!installed || armed) return;
    armed = true;
    history.pushState({ towsmash: true }, "");
  }
  function catchBack() {
    arm();
    window.addEventListener("popstate", function () {
      armed = false;
      if (tellGame("towsmash_back")) arm();
    });
    ["pointerdown", "keydown"].forEach(function (type) {
      document.addEventListener(type, arm, true);
    });
  }

  // The service worker (sw.js) keeps every file of this build, so the next start needs no network.
  // Each start also has the browser look for a new build on the server; a new build's worker
  // fetches its files while this one plays on, and takes over at the next launch.
  function keepForOffline() {
    if (!workers) return;
    workers
      .register("sw.js")
      .then(function (registration) {
        if (registration.active) return registration.update();
      })
      .catch(function (e) {
        // Offline, the look for a new build fails: nothing to tell.
        if (!workers.controller) console.warn("Tow Smash: the game cannot be kept for offline play (" + e.message + ")");
      });
  }

})();
