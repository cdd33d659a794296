#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace engine {

/// The saved preferences: a typed key-value store of 32-bit ints and texts, kept in one SQLite file
/// with the public schema `prefs(key TEXT PRIMARY KEY NOT NULL, value NOT NULL)` (ints as INTEGER,
/// texts as TEXT). Every write is committed before it returns. Reads come from an in-memory copy
/// that every write updates, so reading a key every physics step is cheap.
class Prefs {
public:
    /// A stored value: an int or a text.
    using Value = std::variant<int, std::string>;

    /// Opens or creates the store at `path` (parent folders are created; the file, and its log and
    /// index beside it, get mode 0600 each time). A damaged or non-database file, or another program's
    /// SQLite database (tables, but none of ours), is moved aside as `<path>.damaged-<UTC timestamp>`,
    /// a warning names both paths, and the store starts empty; a log or index left without its database
    /// is moved aside the same way. No symbolic link is followed: a path, log or index that is one is
    /// left alone, with a warning, and the store keeps its values in memory only. The store holds a
    /// lock on the database file itself until it closes, so a second store on the same file, through
    /// any of its names (another copy of the game), warns, reads what has been saved and keeps its own
    /// changes in memory only. `anotherCopyRuns`: the host knows that another copy holds the store (a
    /// second browser tab), and this one opens as that second store would. An empty path or ":memory:"
    /// keeps the store in memory only (tests, benchmarks). Never throws for a bad file; if even a fresh
    /// file cannot be made, warns and runs in memory.
    static std::unique_ptr<Prefs> open(const std::string& path, bool anotherCopyRuns = false);

    /// `$TOWSMASH_PREFS`, else `$XDG_DATA_HOME/towsmash/prefs.sqlite3`, else
    /// `~/.local/share/towsmash/prefs.sqlite3`; "" (memory only) when no home folder is known.
    static std::string defaultPath();

    /// A store in memory only that starts with every value of this one. Writes to the copy reach no
    /// file and leave this store as it was; nothing here is opened a second time. It answers
    /// savesChanges() as this store does, since it stands in for it (the attract mode's run).
    std::unique_ptr<Prefs> copyInMemory() const;
    /// The same, but holding exactly `values` instead of this store's (a replay plays on the values its
    /// run started with). A key given twice keeps the last value.
    std::unique_ptr<Prefs> copyInMemory(const std::vector<std::pair<std::string, Value>>& values) const;

    /// Whether what the game stores here is kept for the next launch as it means it to be. False for a
    /// second copy on a file another copy holds, and for a store kept in memory because its file cannot
    /// be used (a symbolic link, a folder that cannot be made); the game tells the player then. True on
    /// a usable file (also while a full disk holds writes back: they are retried), and for a store asked
    /// to live in memory ("" or ":memory:"), which loses nothing it was meant to keep.
    bool savesChanges() const;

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
    /// Calls fn for every stored value, by key in byte order: a snapshot of the whole store (a replay
    /// keeps the values its run started with). The game itself never lists keys.
    void forEach(const std::function<void(const std::string& key, const Value& value)>& fn) const;

    /// Stores an int; committed to disk before it returns. A failed write is logged once per run, the
    /// value is still returned by later reads, and saving it is retried with the next write (in one
    /// transaction with it), at checkpoint() and on close. Replacing a text stored under the key logs a
    /// warning naming the key and the text.
    void setInt(std::string_view key, int value);
    /// Stores a text; as setInt.
    void setString(std::string_view key, std::string_view value);

    /// Runs `writes` and commits every value it stores in one transaction when it returns, so that the
    /// file holds all of them or, after a kill or a power cut at any moment, none: a purchase's price
    /// and what it bought. Inside, every read returns what was stored at once, as always; the write
    /// observer hears of each value once all are committed. A failed commit keeps the values in memory
    /// and retries them together, as for one write. A batch inside a batch joins it. Should `writes`
    /// throw, what it stored so far is committed (the store holds it) and the exception goes on.
    void batch(const std::function<void()>& writes);

    /// Saves any value whose write failed, then has the write-ahead log folded back into the database
    /// on a thread of its own: the checkpoint waits for the disk, the caller does not. Called at scene
    /// loads and at exit, never from inside a write; the store also asks for one itself after a write
    /// that leaves the log longer than 128 pages (half a megabyte), and the log's file is cut back to a
    /// megabyte when it starts over, so it stays small through hours in one scene. Closing the store
    /// folds back the rest.
    void checkpoint();

    /// The file this store writes, or "" in memory.
    const std::string& path() const { return path_; }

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
