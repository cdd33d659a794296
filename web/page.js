// The page around the game (web/index.html): the game's Module and its arguments, the loading and
// error texts, the notices, the sound worker, and the service worker that keeps the build for offline
// play (sw.js, which brings a new build in at the next launch). What runs inside the game's module is in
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
    onAbort: function (what) {
      show("The game stopped on an error: " + what + ". Reload the page to try again.");
    },
  };
  window.addEventListener("error", function (e) {
    if (!window.towsmashFirstFrame) show("The game could not start: " + e.message);
  });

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
