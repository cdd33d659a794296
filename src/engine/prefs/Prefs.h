#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace engine {

/// The saved preferences: a typed key-value store of 32-bit ints and texts, kept in one SQLite file
/// with the public schema `prefs(key TEXT PRIMARY KEY NOT NULL, value NOT NULL)` (ints as INTEGER,
/// texts as TEXT). Every write is committed before it returns. Reads come from an in-memory copy
/// that every write updates, so reading a key every physics step is cheap.
class Prefs {
public:
    /// Opens or creates the store at `path` (parent folders are created; the file, and its log and
    /// index beside it, get mode 0600 each time, also when made through a symbolic link). A damaged or
    /// non-database file is moved aside as `<path>.damaged-<UTC timestamp>`, a warning names both
    /// paths, and the store starts empty; a log or index left without its database is moved aside the
    /// same way. The store holds a lock on `<path>.lock` until it closes: a second store on the same
    /// file (another copy of the game) warns, reads what has been saved and keeps its own changes in
    /// memory only. An empty path or ":memory:" keeps the store in memory only (tests, benchmarks).
    /// Never throws for a bad file; if even a fresh file cannot be made, warns and runs in memory.
    /// `anotherCopyRuns`: the caller knows that another copy of the game holds the store (the browser
    /// page's second tab, told by the browser's lock): it is treated as a store in use, read and
    /// never written.
    static std::unique_ptr<Prefs> open(const std::string& path, bool anotherCopyRuns = false);

    /// `$TOWSMASH_PREFS`, else `$XDG_DATA_HOME/towsmash/prefs.sqlite3`, else
    /// `~/.local/share/towsmash/prefs.sqlite3`; "" (memory only) when no home folder is known.
    static std::string defaultPath();

    /// A store in memory only that starts with every value of this one. Writes to the copy reach no
    /// file and leave this store as it was; nothing here is opened a second time.
    std::unique_ptr<Prefs> copyInMemory() const;

    /// Saves what is still unsaved (again after the checkpoint, which frees the log's room on a full
    /// disk) and folds the log back; the last warning names any key that could not be saved at all.
    ~Prefs();
    Prefs(const Prefs&) = delete;
    Prefs& operator=(const Prefs&) = delete;

    /// The stored int, or `def` when the key is missing or holds a text.
    int getInt(std::string_view key, int def = 0) const;
    /// The stored text, or `def` when the key is missing or holds an int.
    std::string getString(std::string_view key, std::string_view def = "") const;
    /// True when the key holds a value of either type.
    bool has(std::string_view key) const;

    /// Stores an int; committed to disk before it returns. A failed write is logged once per run, the
    /// value is still returned by later reads, and saving it is retried after the next successful
    /// write, at checkpoint() and on close. Replacing a text stored under the key logs a warning
    /// naming the key and the text.
    void setInt(std::string_view key, int value);
    /// Stores a text; as setInt.
    void setString(std::string_view key, std::string_view value);

    /// Saves any value whose write failed, then has the write-ahead log folded back into the database
    /// on a thread of its own: the checkpoint waits for the disk, the caller does not. Called at scene
    /// loads and at exit, never from inside a write. Closing the store folds back the rest.
    void checkpoint();

    /// The file this store writes, or "" in memory.
    const std::string& path() const { return path_; }

    /// False when this copy of the game saves nothing because another copy holds the store (its lock,
    /// or `anotherCopyRuns`): the player should be told that progress made here is not kept.
    bool savesChanges() const;

    /// How many times the store has changed its files since it opened: each committed write, and a
    /// damaged file moved aside. A host that keeps a copy of them elsewhere (the browser build, in
    /// IndexedDB) copies them again whenever this has moved.
    std::uint64_t changes() const;

    /// Test hook: called after each write has been committed (the key and the value as text).
    void setWriteObserver(std::function<void(std::string_view key, std::string_view value)> observer);

private:
    struct Impl;
    explicit Prefs(std::unique_ptr<Impl> impl, std::string path);
    std::unique_ptr<Impl> impl_;
    std::string path_;
};

} // namespace engine
