// The page's side of the game, run inside the game's module before main() (emcc --pre-js).
//
// - The sound clips: web/index.html has a worker make them while the game downloads; they are
//   written where the game opens them before main().
// - The saved preferences: the game keeps them in an SQLite file under /prefs, which lives in memory;
//   before main() the folder is filled from IndexedDB, and after every committed write the game calls
//   persistPrefs(), which copies the changed files back in one IndexedDB transaction.
// - Sound: browsers start a page's audio suspended until the player touches it.

(function () {
  "use strict";

  var prefsDir = "/prefs";
  var soundsDir = "/generated/sounds";
  // When the stored copy could not be read, it is never written over: nothing stored is lost.
  var storageUsable = true;
  var syncing = false;
  var again = false;
  var waiting = [];

  function copyToStorage() {
    syncing = true;
    var these = waiting;
    waiting = [];
    FS.syncfs(false, function (err) {
      syncing = false;
      if (err) console.warn("Tow Smash: could not save the preferences to the browser's storage (" + err + ")");
      these.forEach(function (done) {
        done(!err);
      });
      if (again) {
        again = false;
        copyToStorage();
      }
    });
  }

  // Copies the changed files under /prefs into IndexedDB; resolves to true once this change is there.
  // While a copy is under way the next one waits for it, so the latest state always lands last.
  Module["persistPrefs"] = function () {
    return new Promise(function (done) {
      if (!storageUsable) return done(false);
      waiting.push(done);
      if (syncing) again = true;
      else copyToStorage();
    });
  };

  Module["preRun"] = [].concat(Module["preRun"] || [], function () {
    // The clips web/index.html has the worker make, as the files the game opens.
    addRunDependency("sounds");
    var made = window.towsmashSounds || Promise.resolve({ error: "the page started no sound worker" });
    made.then(function (result) {
      if (result.files) {
        FS.mkdirTree(soundsDir);
        Object.keys(result.files).forEach(function (name) {
          FS.writeFile(soundsDir + "/" + name, new Uint8Array(result.files[name]), { canOwn: true });
        });
      } else {
        console.warn(
          "Tow Smash: the sound clips could not be made (" + result.error + "); the game plays without them"
        );
      }
      removeRunDependency("sounds");
    });

    FS.mkdir(prefsDir);
    try {
      FS.mount(IDBFS, {}, prefsDir);
    } catch (e) {
      storageUsable = false;
      console.warn(
        "Tow Smash: this browser has no IndexedDB; settings and progress last only until the page closes"
      );
      return;
    }
    addRunDependency("prefs");
    FS.syncfs(true, function (err) {
      if (err) {
        storageUsable = false;
        console.warn(
          "Tow Smash: could not read the saved preferences from the browser's storage (" + err + "); " +
            "starting with default settings, and what is stored is left as it is"
        );
      }
      removeRunDependency("prefs");
    });
  });

  // The browser may clear a site's storage when the device runs short of space, unless the site's
  // storage is marked persistent: asked for once, at the first touch (Chromium decides by itself,
  // Firefox asks the player).
  var askedToPersist = false;
  ["touchend", "mousedown", "keydown"].forEach(function (type) {
    document.addEventListener(
      type,
      function () {
        var storage = navigator.storage;
        if (askedToPersist || !storageUsable || !storage || !storage.persist || !storage.persisted) return;
        askedToPersist = true;
        storage
          .persisted()
          .then(function (already) {
            if (!already) return storage.persist();
          })
          .catch(function () {});
      },
      true
    );
  });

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
