// The saved preferences in the browser, run inside the game's module before main() (emcc --pre-js).
//
// The game keeps its preferences in an SQLite file under /prefs, which lives in memory. Before main()
// the folder is filled from IndexedDB; after every committed write the game calls persistPrefs(),
// which copies the files that changed back in one IndexedDB transaction.
//
// Only one tab of the game keeps the preferences (the browser's lock, below); another plays with what
// is saved and saves nothing.
//
// The records keep the layout of emscripten's IDBFS (database "/prefs", store "FILE_DATA" with a
// "timestamp" index, one record per path: { timestamp, mode, contents }), which earlier builds of the
// page used, so what they stored is read as it is. The copying is the page's own: IDBFS never calls
// back when a transaction fails or is aborted (a full disk), so one failure stopped every later save,
// and it stops the page from starting in a browser without IndexedDB.

(function () {
  "use strict";

  var prefsDir = "/prefs";
  var kDatabase = "/prefs";
  var kStore = "FILE_DATA";
  var kVersion = 21;
  // How long the start waits for IndexedDB before it plays without it.
  var kStorageWaitMs = 10000;

  // False when the stored copy could not be read, when there is no storage at all, or when another
  // tab holds the preferences: then nothing is ever written, so nothing stored is lost.
  var storageUsable = true;
  var database = null;
  // What IndexedDB holds, as far as this page knows: path -> { mode, contents } (null for a folder).
  var stored = {};
  var syncing = false;
  var again = false;
  var waiting = [];
  // The reason saving failed, while it keeps failing; null while it works.
  var failing = null;

  function notice(key, text) {
    if (Module["notice"]) Module["notice"](key, text);
  }

  function indexedDb() {
    try {
      return typeof indexedDB !== "undefined" && indexedDB ? indexedDB : null;
    } catch (e) {
      // Some browsers throw on merely looking at it where storage is forbidden.
      return null;
    }
  }

  // The database, opened once and opened again after the browser has closed it.
  function openDatabase() {
    if (database) return Promise.resolve(database);
    return new Promise(function (done, fail) {
      var request;
      try {
        request = indexedDb().open(kDatabase, kVersion);
      } catch (e) {
        return fail(e);
      }
      request.onupgradeneeded = function () {
        var db = request.result;
        var store = db.objectStoreNames.contains(kStore)
          ? request.transaction.objectStore(kStore)
          : db.createObjectStore(kStore);
        if (!store.indexNames.contains("timestamp")) store.createIndex("timestamp", "timestamp", { unique: false });
      };
      request.onsuccess = function () {
        var db = request.result;
        db.onclose = function () {
          if (database === db) database = null;
        };
        // Another page wants a newer layout: this one gets out of its way and opens again when it
        // next saves.
        db.onversionchange = function () {
          db.close();
          if (database === db) database = null;
        };
        database = db;
        done(db);
      };
      request.onerror = function (e) {
        e.preventDefault();
        fail(request.error);
      };
      request.onblocked = function () {
        fail(new Error("another page keeps an older version of the storage open"));
      };
    });
  }

  // Every record of the store: [{ path, entry }].
  function readAll(db) {
    return new Promise(function (done, fail) {
      var found = [];
      try {
        var transaction = db.transaction([kStore], "readonly");
        transaction.oncomplete = function () {
          done(found);
        };
        transaction.onabort = function () {
          fail(transaction.error || new Error("reading was aborted"));
        };
        transaction.objectStore(kStore).openCursor().onsuccess = function (e) {
          var cursor = e.target.result;
          if (!cursor) return;
          found.push({ path: String(cursor.key), entry: cursor.value });
          cursor.continue();
        };
      } catch (e) {
        fail(e);
      }
    });
  }

  function sameBytes(a, b) {
    if (a.length !== b.length) return false;
    for (var i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
    return true;
  }

  // The files and folders under /prefs: path -> { mode, timestamp, contents } (no contents for a folder).
  function localFiles() {
    var found = {};
    var check = [prefsDir];
    while (check.length) {
      var dir = check.pop();
      FS.readdir(dir).forEach(function (name) {
        if (name === "." || name === "..") return;
        var path = dir + "/" + name;
        var stat = FS.stat(path);
        if (FS.isDir(stat.mode)) {
          check.push(path);
          found[path] = { mode: stat.mode, timestamp: stat.mtime, contents: null };
        } else if (FS.isFile(stat.mode)) {
          found[path] = { mode: stat.mode, timestamp: stat.mtime, contents: FS.readFile(path) };
        }
      });
    }
    return found;
  }

  function describe(error) {
    if (error && error.name === "QuotaExceededError") return "the browser's storage for this page is full";
    var text = error && (error.message || error.name) ? error.message || error.name : String(error);
    return "the browser's storage refused it (" + text + ")";
  }

  // Copies what changed under /prefs into IndexedDB in one transaction; resolves to true once it is
  // there, false when it failed (the transaction was aborted, the storage is full or gone).
  function copyOnce() {
    var local;
    try {
      local = localFiles();
    } catch (e) {
      return Promise.resolve(e);
    }
    // What the last successful copy left unchanged is not written again. Contents are compared, not
    // times: two writes can fall in one millisecond.
    var changed = Object.keys(local).filter(function (path) {
      var was = stored[path];
      var now = local[path];
      if (was === undefined || was.mode !== now.mode) return true;
      if (now.contents === null || was.contents === null) return now.contents !== was.contents;
      return !sameBytes(was.contents, now.contents);
    });
    var removed = Object.keys(stored).filter(function (path) {
      return !(path in local);
    });
    if (!changed.length && !removed.length) return Promise.resolve(null);
    return openDatabase().then(function (db) {
      return new Promise(function (done) {
        var transaction;
        try {
          transaction = db.transaction([kStore], "readwrite");
        } catch (e) {
          // The browser closed the connection: the next copy opens a new one.
          if (database === db) database = null;
          return done(e);
        }
        transaction.oncomplete = function () {
          changed.forEach(function (path) {
            stored[path] = { mode: local[path].mode, contents: local[path].contents };
          });
          removed.forEach(function (path) {
            delete stored[path];
          });
          done(null);
        };
        // A failed put, a full disk at commit, the browser ending it: all end here, and nothing of
        // this copy is kept, so IndexedDB still holds the last whole copy.
        var thrown = null;
        transaction.onabort = function () {
          done(transaction.error || thrown || new Error("the copy was aborted"));
        };
        try {
          var store = transaction.objectStore(kStore);
          changed.forEach(function (path) {
            var file = local[path];
            var record = { timestamp: file.timestamp, mode: file.mode };
            if (file.contents !== null) record.contents = file.contents;
            store.put(record, path);
          });
          removed.forEach(function (path) {
            store.delete(path);
          });
        } catch (e) {
          thrown = e;
          try {
            transaction.abort();
          } catch (ignored) {}
        }
      });
    }, function (e) {
      return e;
    });
  }

  function copyToStorage() {
    syncing = true;
    var these = waiting;
    waiting = [];
    copyOnce().then(function (error) {
      syncing = false;
      if (error && !failing) {
        failing = describe(error);
        console.warn(
          "Tow Smash: could not save the progress to the browser's storage (" + failing + "); the game " +
            "goes on, keeps it while the page is open and tries again at the next change"
        );
        notice("storage", "Progress could not be saved: " + failing + ". The game keeps trying.");
      } else if (!error && failing) {
        failing = null;
        console.info("Tow Smash: the progress is saved to the browser's storage again");
        notice("storage", null);
      }
      these.forEach(function (done) {
        done(!error);
      });
      if (again) {
        again = false;
        copyToStorage();
      }
    });
  }

  // Copies the changed files under /prefs into IndexedDB; resolves to true once this change is there.
  // While a copy is under way the next one waits for it, so the latest state always lands last. A
  // failed copy is tried again with the next change.
  Module["persistPrefs"] = function () {
    return new Promise(function (done) {
      if (!storageUsable) return done(false);
      waiting.push(done);
      if (syncing) again = true;
      else copyToStorage();
    });
  };

  // A tab that is going away gets one more try at what could not be saved.
  ["pagehide", "visibilitychange"].forEach(function (type) {
    window.addEventListener(type, function () {
      if (failing && (type === "pagehide" || document.hidden)) Module["persistPrefs"]();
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

  // Whether this page keeps the preferences (false: another tab does, or there is no storage).
  Module["prefsSaved"] = function () {
    return storageUsable;
  };

  // Two tabs (or windows) of the game in one browser share what IndexedDB holds, and the one that
  // saved last would overwrite the other's progress. The browser's own lock (Web Locks) says which tab
  // keeps the preferences: the first to ask holds it as long as it lives; another one asks for a
  // moment (a reloading tab lets go of it as it goes) and, refused, plays with what is saved and saves
  // nothing, and the game's menu says so. A browser without Web Locks saves from every tab, as before.
  var kLockName = "towsmash-preferences";
  var kLockWaitMs = 500;
  function holdTheLock() {
    var locks = navigator.locks;
    if (!locks || !locks.request) return Promise.resolve(true);
    return new Promise(function (done) {
      var give = typeof AbortController === "function" ? new AbortController() : null;
      var options = give ? { signal: give.signal } : { ifAvailable: true };
      var timer = give ? setTimeout(function () { give.abort(); }, kLockWaitMs) : null;
      try {
        locks
          .request(kLockName, options, function (lock) {
            if (timer) clearTimeout(timer);
            done(!!lock);
            // Held until the page goes.
            if (lock) return new Promise(function () {});
          })
          .catch(function (e) {
            // Only the wait given up means another tab has it; a browser that refuses the question
            // itself (an opaque origin) has no second tab to ask about.
            done(!(e && e.name === "AbortError"));
          });
      } catch (e) {
        done(true);
      }
    });
  }

  Module["preRun"] = [].concat(Module["preRun"] || [], function () {
    addRunDependency("prefs-lock");
    holdTheLock().then(function (held) {
      if (!held) {
        storageUsable = false;
        Module["arguments"].push("--another-copy-runs");
        console.warn("Tow Smash: the game is open in another tab or window of this browser, which keeps the " +
                     "progress; this one plays with what is saved and saves nothing");
      }
      removeRunDependency("prefs-lock");
    });
    FS.mkdir(prefsDir);
    if (!indexedDb()) {
      storageUsable = false;
      console.warn("Tow Smash: this browser gives the page no IndexedDB; settings and progress last only " +
                   "until the page closes");
      notice("storage", "This browser keeps no storage for the game: progress is lost when the page closes.");
      return;
    }
    addRunDependency("prefs");
    // A storage that never answers (it should not, but a stuck one would keep the game from starting
    // at all) is given up on, as one that cannot be read.
    var answered = false;
    var giveUp = setTimeout(function () {
      if (answered) return;
      answered = true;
      storageUsable = false;
      console.warn("Tow Smash: the browser's storage did not answer; starting with default settings, and " +
                   "what is stored is left as it is");
      notice("storage", "The saved progress could not be read: this time the game starts afresh and saves nothing.");
      removeRunDependency("prefs");
    }, kStorageWaitMs);
    openDatabase()
      .then(readAll)
      .then(function (records) {
        if (answered) return;
        // Folders before the files in them.
        records.sort(function (a, b) {
          return a.path < b.path ? -1 : a.path > b.path ? 1 : 0;
        });
        records.forEach(function (r) {
          var e = r.entry || {};
          try {
            if (r.path.indexOf(prefsDir + "/") !== 0) throw new Error("it lies outside " + prefsDir);
            if (FS.isDir(e.mode)) {
              FS.mkdirTree(r.path, e.mode);
              stored[r.path] = { mode: e.mode, contents: null };
            } else if (FS.isFile(e.mode) && e.contents instanceof Uint8Array) {
              FS.writeFile(r.path, e.contents);
              FS.chmod(r.path, e.mode);
              stored[r.path] = { mode: e.mode, contents: FS.readFile(r.path) };
            } else {
              throw new Error("it is neither a file nor a folder");
            }
            var t = new Date(e.timestamp).getTime();
            if (isFinite(t)) FS.utime(r.path, t, t);
          } catch (error) {
            // Left where it is in IndexedDB (it is not in `stored`, so no copy removes it).
            console.warn("Tow Smash: the stored record " + r.path + " is skipped (" + (error.message || error) + ")");
          }
        });
      })
      .catch(function (e) {
        if (answered) return;
        storageUsable = false;
        console.warn(
          "Tow Smash: could not read the saved preferences from the browser's storage (" + describe(e) + "); " +
            "starting with default settings, and what is stored is left as it is"
        );
        notice("storage", "The saved progress could not be read: this time the game starts afresh and saves nothing.");
      })
      .then(function () {
        if (answered) return;
        answered = true;
        clearTimeout(giveUp);
        removeRunDependency("prefs");
      });
  });
})();
