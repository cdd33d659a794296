#include "engine/prefs/Prefs.h"

#include "engine/core/Check.h"
#include "engine/core/Log.h"

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <mutex>
#include <pwd.h>
#include <set>
#include <strings.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>
#include <variant>
#include <vector>

namespace engine {

namespace {

namespace fs = std::filesystem;

// Other tools read and write this file with the sqlite3 command, so the table is a public format.
constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, value NOT NULL)";
constexpr const char* kUpsert =
    "INSERT INTO prefs(key,value) VALUES(?,?) ON CONFLICT(key) DO UPDATE SET value=excluded.value";

// At open another program may be busy with the file for a moment; during play a write must not stall a
// frame, and a write that gives up is retried later anyway.
constexpr int kOpenBusyTimeoutMs = 1000;
constexpr int kWriteBusyTimeoutMs = 10;

using Value = Prefs::Value;

struct StatementDeleter {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

bool isDamage(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

bool pathExists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

/// Takes every right but the owner's reading and writing from an open file, whatever mode it was
/// made or left with (0644 becomes 0600; a file the owner made read-only stays so).
void makePrivate(int fd, const std::string& name) {
    struct stat st;
    if (::fstat(fd, &st) != 0) return;
    const mode_t wanted = st.st_mode & 0600;
    if ((st.st_mode & 07777) == wanted) return;
    if (::fchmod(fd, wanted) != 0)
        logWarning("cannot make preferences file " + name + " private (mode 0600): " + std::strerror(errno));
}

/// The same for a companion file that may exist, by its name: opening and closing it would drop the
/// locks SQLite holds on it. Names that are links were refused before.
void makePrivate(const std::string& name) {
    struct stat st;
    if (::lstat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
    const mode_t wanted = st.st_mode & 0600;
    if ((st.st_mode & 07777) == wanted) return;
    if (::chmod(name.c_str(), wanted) != 0)
        logWarning("cannot make preferences file " + name + " private (mode 0600): " + std::strerror(errno));
}

std::string utcTimestamp() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &tm);
    return buf;
}

std::string columnText(sqlite3_stmt* s, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, column));
    return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(s, column)))
                : std::string();
}

bool equalsNoCase(const std::string& a, const char* b) {
    return ::strcasecmp(a.c_str(), b) == 0;
}

// The companions SQLite keeps next to a database; they belong to it and move with it.
constexpr const char* kSiblings[] = {"-wal", "-shm", "-journal"};

/// The first of the file and its companions that is a symbolic link, with where it points, or "".
/// SQLite would follow one to the file it names and put its log beside that; another program's file
/// would be made private, renamed or overwritten, and a second copy of the game would find no lock.
std::string linkAmong(const std::string& file) {
    std::vector<std::string> names{file};
    for (const char* sibling : kSiblings)
        names.push_back(file + sibling);
    for (const std::string& name : names) {
        struct stat st;
        if (::lstat(name.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) continue;
        std::error_code ec;
        const fs::path target = fs::read_symlink(name, ec);
        return name + " is a symbolic link" + (ec ? std::string() : " to " + target.string());
    }
    return "";
}

/// SQLite's reason for a failure, with the system's where it has one, and the file-size limit where
/// one is set: SQLite reports a write past it as no more than a disk I/O error.
std::string reasonOf(sqlite3* db, int rc) {
    std::string reason = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    const int primary = rc & 0xff;
    if (primary != SQLITE_IOERR && primary != SQLITE_FULL && primary != SQLITE_CANTOPEN) return reason;
    if (const int system = db ? sqlite3_system_errno(db) : 0; system != 0)
        reason += std::string(": ") + std::strerror(system);
    rlimit limit{};
    if (primary != SQLITE_CANTOPEN && ::getrlimit(RLIMIT_FSIZE, &limit) == 0 &&
        limit.rlim_cur != RLIM_INFINITY)
        reason += "; files may not grow past " + std::to_string(limit.rlim_cur) +
                  " bytes here, the file-size limit set by ulimit -f";
    return reason;
}

/// Log pages after which a write asks for the log to be folded back (at 4 KiB a page, half a megabyte:
/// a few minutes of smashing), and the size the log file is cut back to when it starts over.
constexpr int kFoldBackPages = 128;
constexpr int kLogSizeLimit = 1024 * 1024;

/// A value as a message shows it: "the int 5", "the text '1500'" (cut after 80 characters).
std::string described(const Value& v) {
    if (const int* i = std::get_if<int>(&v)) return "the int " + std::to_string(*i);
    const std::string& text = std::get<std::string>(v);
    return "the text '" + (text.size() <= 80 ? text : text.substr(0, 80) + "...") + "'";
}

/// Rewrites the database's first page unchanged (the user version), in a transaction of its own. The
/// first write after the log has been folded back completely starts the log over and syncs its new
/// header to disk; this makes that write one nobody waits for, rather than the game's next one.
void startLogOver(sqlite3* db) {
    if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return;
    int version = 0;
    int rc = sqlite3_exec(
        db, "PRAGMA user_version",
        [](void* out, int, char** values, char**) {
            *static_cast<int*>(out) = values[0] ? std::atoi(values[0]) : 0;
            return 0;
        },
        &version, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(db, ("PRAGMA user_version=" + std::to_string(version)).c_str(), nullptr, nullptr,
                          nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
}

/// Folds the write-ahead log back into the database on a thread of its own, through a connection of
/// its own. A checkpoint syncs the log and then the database to disk, which took from 2 to over 100 ms
/// here; a passive one runs beside the game's writes without holding them up.
class Checkpointer {
public:
    /// `writing` is held by every write of the game's connection.
    Checkpointer(std::string path, std::mutex& writing)
        : path_(std::move(path)), writing_(writing), thread_([this] { run(); }) {}
    /// Waits for a checkpoint under way to end.
    ~Checkpointer() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }
    Checkpointer(const Checkpointer&) = delete;
    Checkpointer& operator=(const Checkpointer&) = delete;

    /// Asks for a checkpoint; one already asked for and not begun counts for both. `startOver`: the game
    /// wrote since the last request, so the folded-back log is started over at once, off the game's
    /// next write; without it the file is left exactly as the checkpoint leaves it.
    void request(bool startOver) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            requested_ = true;
            startOver_ = startOver_ || startOver;
        }
        wake_.notify_one();
    }
    /// Whether no checkpoint is asked for or under way.
    bool idle() {
        std::lock_guard<std::mutex> lock(mutex_);
        return !requested_ && !running_;
    }
    /// The reason the first failed checkpoint since the last call gave, or "".
    std::string takeFailure() {
        std::lock_guard<std::mutex> lock(mutex_);
        return std::exchange(failure_, std::string());
    }

private:
    void run() {
        sqlite3* db = nullptr;
        int rc = sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, nullptr);
        if (rc == SQLITE_OK) {
            sqlite3_extended_result_codes(db, 1);
            // The same syncing and log size as the game's own connection (its write here is the one
            // that starts the log over, and cuts the file back); and its closing must not checkpoint,
            // the game's connection does that at exit.
            sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
            sqlite3_exec(db, ("PRAGMA journal_size_limit=" + std::to_string(kLogSizeLimit)).c_str(), nullptr,
                         nullptr, nullptr);
            sqlite3_wal_autocheckpoint(db, 0);
            sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
            // Another program's lock is not waited for with the game's writes held up.
            sqlite3_busy_timeout(db, 0);
        }
        std::unique_lock<std::mutex> lock(mutex_);
        while (true) {
            wake_.wait(lock, [this] { return requested_ || stop_; });
            // A checkpoint asked for is done even when told to stop: it may be what frees the space the
            // close needs to save the last values.
            if (!requested_) break;
            requested_ = false;
            running_ = true;
            const bool startOver = std::exchange(startOver_, false);
            lock.unlock();
            std::string failure;
            if (rc != SQLITE_OK) {
                failure = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
            } else {
                int frames = 0, folded = 0;
                const int ck =
                    sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, &frames, &folded);
                const int primary = ck & 0xff;
                // Busy only means a reader is still on the log; the next checkpoint catches up.
                if (ck != SQLITE_OK && primary != SQLITE_BUSY && primary != SQLITE_LOCKED)
                    failure = sqlite3_errmsg(db);
                // The game's writes wait meanwhile, which they would otherwise do for their own sync.
                if (startOver && ck == SQLITE_OK && frames > 0 && folded == frames) {
                    std::lock_guard<std::mutex> writing(writing_);
                    startLogOver(db);
                }
            }
            lock.lock();
            running_ = false;
            if (failure_.empty()) failure_ = std::move(failure);
        }
        lock.unlock();
        sqlite3_close(db);
    }

    std::string path_;
    std::mutex& writing_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool requested_ = false;
    bool running_ = false;
    bool startOver_ = false;
    bool stop_ = false;
    std::string failure_;
    // Last: it starts running once everything above exists.
    std::thread thread_;
};

} // namespace

struct Prefs::Impl {
    std::map<std::string, Value, std::less<>> values;
    sqlite3* db = nullptr;
    Statement upsert;
    /// The path as given, for messages, and the file (the same: no link is followed).
    std::string path;
    std::string file;
    /// The database file itself, held locked for the whole run, so a second copy of the game on the
    /// same file knows it by whichever name (a hard link) it opens it. Closed only once no connection
    /// of ours has the file open: closing it would drop SQLite's own locks on the file.
    int lockFd = -1;
    /// False when what the game stores is not saved as it means it to be (see savesChanges()).
    bool saves = true;
    // Keys whose latest value is only in memory because saving it failed.
    std::set<std::string, std::less<>> unsaved;
    /// Open batch() calls, and the keys stored inside them so far, in order.
    int batchDepth = 0;
    std::vector<std::string> batchKeys;
    /// True while the write observer hears of a commit.
    bool notifying = false;
    /// Pages in the write-ahead log after the last commit.
    int logPages = 0;
    bool failureReported = false;
    std::uint64_t changes = 0;
    /// `changes` when the last checkpoint was asked for.
    std::uint64_t changesAtCheckpoint = 0;
    /// Why the last write or checkpoint failed.
    std::string lastFailure;
    std::function<void(std::string_view, std::string_view)> observer;
    // Held by each write, so the checkpointer's one write never makes them wait on SQLite's lock.
    std::mutex writing;
    std::unique_ptr<Checkpointer> checkpointer;
    // False when SQLite was built for one thread or no thread could be started.
    bool threadsAllowed = sqlite3_threadsafe() != 0;

    /// Foreign: a sound SQLite database of another program, moved aside like a damaged file.
    enum class Outcome { Ready, Damaged, Foreign, Unusable };
    struct Result {
        Outcome outcome;
        std::string reason;
    };

    ~Impl() {
        closeDatabase(false);
        unlock();
    }

    void unlock() {
        if (lockFd >= 0) ::close(lockFd);
        lockFd = -1;
    }

    void closeDatabase(bool keepWal) {
        checkpointer.reset();
        if (!db) return;
        upsert.reset();
        // A damaged file must be moved aside exactly as found: no checkpoint into it, no WAL deleted.
        if (keepWal) sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        sqlite3_close(db);
        db = nullptr;
    }

    Result fail(int rc, const char* what) const {
        std::string reason = std::string(what) + ": " + sqlite3_errmsg(db);
        return {isDamage(rc) ? Outcome::Damaged : Outcome::Unusable, std::move(reason)};
    }

    /// Runs a statement that returns nothing we need; rows are skipped.
    int exec(const char* sql) const {
        sqlite3_stmt* raw = nullptr;
        int rc = sqlite3_prepare_v2(db, sql, -1, &raw, nullptr);
        Statement s(raw);
        if (rc != SQLITE_OK) return rc;
        while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
        }
        return rc == SQLITE_DONE ? SQLITE_OK : rc;
    }

    Result checkIntegrity() const {
        sqlite3_stmt* raw = nullptr;
        int rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &raw, nullptr);
        Statement s(raw);
        if (rc != SQLITE_OK) return fail(rc, "reading the file");
        rc = sqlite3_step(s.get());
        if (rc != SQLITE_ROW) return fail(rc, "checking the file");
        const std::string verdict = columnText(s.get(), 0);
        if (verdict != "ok") return {Outcome::Damaged, "integrity check: " + verdict};
        return {Outcome::Ready, {}};
    }

    /// A `prefs` object that is not exactly our table would make every read and write go wrong.
    Result checkSchema() const {
        sqlite3_stmt* raw = nullptr;
        int rc = sqlite3_prepare_v2(db, "SELECT type FROM sqlite_master WHERE name = 'prefs' COLLATE NOCASE",
                                    -1, &raw, nullptr);
        Statement s(raw);
        if (rc != SQLITE_OK) return fail(rc, "reading the schema");
        rc = sqlite3_step(s.get());
        if (rc == SQLITE_DONE) return checkNothingElse();
        if (rc != SQLITE_ROW) return fail(rc, "reading the schema");
        const std::string type = columnText(s.get(), 0);
        if (type != "table") return {Outcome::Damaged, "'prefs' is a " + type + ", not a table"};

        rc = sqlite3_prepare_v2(db, "PRAGMA table_info(prefs)", -1, &raw, nullptr);
        s.reset(raw);
        if (rc != SQLITE_OK) return {Outcome::Damaged, std::string("table prefs: ") + sqlite3_errmsg(db)};
        std::string found;
        bool matches = true;
        int columns = 0;
        while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
            const std::string name = columnText(s.get(), 1);
            const std::string declared = columnText(s.get(), 2);
            const bool notNull = sqlite3_column_int(s.get(), 3) != 0;
            const bool primaryKey = sqlite3_column_int(s.get(), 5) != 0;
            found += (columns ? ", " : "") + name + (declared.empty() ? "" : " " + declared) +
                     (primaryKey ? " PRIMARY KEY" : "") + (notNull ? " NOT NULL" : "");
            if (columns == 0)
                matches = matches && equalsNoCase(name, "key") && equalsNoCase(declared, "TEXT") && notNull &&
                          primaryKey;
            else if (columns == 1)
                matches =
                    matches && equalsNoCase(name, "value") && declared.empty() && notNull && !primaryKey;
            ++columns;
        }
        if (rc != SQLITE_DONE) return fail(rc, "reading table prefs");
        if (!matches || columns != 2)
            return {Outcome::Damaged, "table prefs has columns (" + found +
                                          ") instead of (key TEXT PRIMARY KEY NOT NULL, value NOT NULL)"};
        return {Outcome::Ready, {}};
    }

    /// A database without our table is ours to set up only while it holds nothing: one with tables,
    /// views or anything else of its own is another program's, given here by mistake, and writing our
    /// table, WAL mode and file mode into it would change that program's file.
    Result checkNothingElse() const {
        sqlite3_stmt* raw = nullptr;
        int rc =
            sqlite3_prepare_v2(db, "SELECT type, name FROM sqlite_master ORDER BY rowid", -1, &raw, nullptr);
        Statement s(raw);
        if (rc != SQLITE_OK) return fail(rc, "reading the schema");
        std::string found;
        int count = 0;
        while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
            if (++count > 5) continue;
            std::string name = columnText(s.get(), 1);
            if (name.size() > 40) name = name.substr(0, 40) + "...";
            found += (count > 1 ? ", " : "") + columnText(s.get(), 0) + " '" + name + "'";
        }
        if (rc != SQLITE_DONE) return fail(rc, "reading the schema");
        if (count == 0) return {Outcome::Ready, {}};
        if (count > 5) found += " and " + std::to_string(count - 5) + " more";
        return {Outcome::Foreign, found};
    }

    Result load() {
        sqlite3_stmt* raw = nullptr;
        int rc = sqlite3_prepare_v2(db, "SELECT key, value FROM prefs", -1, &raw, nullptr);
        Statement s(raw);
        if (rc != SQLITE_OK) return fail(rc, "reading the settings");
        while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
            std::string key = columnText(s.get(), 0);
            const int type = sqlite3_column_type(s.get(), 1);
            const char* unusable = nullptr;
            if (type == SQLITE_INTEGER) {
                const sqlite3_int64 v = sqlite3_column_int64(s.get(), 1);
                if (v >= INT_MIN && v <= INT_MAX)
                    values.insert_or_assign(std::move(key), static_cast<int>(v));
                else
                    unusable = "an integer beyond 32 bits";
            } else if (type == SQLITE_TEXT) {
                values.insert_or_assign(std::move(key), columnText(s.get(), 1));
            } else {
                unusable = type == SQLITE_FLOAT ? "a real number" : "a blob";
            }
            if (unusable)
                logWarning("preferences file " + path + ": key '" + key + "' holds " + unusable +
                           ", which is neither a 32-bit int nor a text; the game's default is used");
        }
        if (rc != SQLITE_DONE) return fail(rc, "reading the settings");
        return {Outcome::Ready, {}};
    }

    Result openDatabase() {
        int rc = sqlite3_open_v2(file.c_str(), &db,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW, nullptr);
        if (rc != SQLITE_OK) {
            Result r{Outcome::Unusable, reasonOf(db, rc)};
            closeDatabase(true);
            return r;
        }
        sqlite3_extended_result_codes(db, 1);
        sqlite3_busy_timeout(db, kOpenBusyTimeoutMs);

        // Only reads until the file is known to be ours, so a damaged file is moved aside untouched.
        Result r = checkIntegrity();
        if (r.outcome == Outcome::Ready) r = checkSchema();
        if (r.outcome == Outcome::Ready) {
            if ((rc = exec(kCreateTable)) != SQLITE_OK) r = fail(rc, "creating table prefs");
        }
        if (r.outcome == Outcome::Ready) {
            // Without WAL (a file system without shared memory, a read-only file) the store still works,
            // just with slower writes.
            rc = exec("PRAGMA journal_mode=WAL");
            if (isDamage(rc)) r = fail(rc, "switching to WAL");
        }
        if (r.outcome == Outcome::Ready) {
            exec("PRAGMA synchronous=NORMAL");
            exec(("PRAGMA journal_size_limit=" + std::to_string(kLogSizeLimit)).c_str());
            // Checkpoints happen on the checkpointer's thread, never inside a write during play; the
            // hook (which replaces SQLite's own checkpoints) only counts the log's pages for asking.
            sqlite3_wal_autocheckpoint(db, 0);
            sqlite3_wal_hook(
                db,
                [](void* self, sqlite3*, const char*, int pages) {
                    static_cast<Impl*>(self)->logPages = pages;
                    return SQLITE_OK;
                },
                this);
            r = load();
        }
        if (r.outcome == Outcome::Ready) {
            sqlite3_stmt* raw = nullptr;
            rc = sqlite3_prepare_v2(db, kUpsert, -1, &raw, nullptr);
            upsert.reset(raw);
            if (rc != SQLITE_OK) r = fail(rc, "preparing writes");
        }
        if (r.outcome != Outcome::Ready) {
            if (r.outcome == Outcome::Damaged || r.outcome == Outcome::Foreign) values.clear();
            closeDatabase(true);
            return r;
        }
        // Nothing is written here: a run that changes no value leaves the file byte for byte as it was.
        // The session's first write therefore starts the log over and syncs its header (half a
        // millisecond here); the checkpointer takes that cost off every later scene's first write.
        sqlite3_busy_timeout(db, kWriteBusyTimeoutMs);
        return r;
    }

    /// A fresh `<file>.damaged-<UTC time>` name that neither it nor any companion of it is taken by;
    /// an existing name gets -1, -2 ... appended, so nothing moved aside earlier is ever overwritten.
    std::string asideName() const {
        const std::string base = file + ".damaged-" + utcTimestamp();
        std::string aside = base;
        for (int n = 1;; ++n) {
            bool taken = pathExists(aside);
            for (const char* sibling : kSiblings)
                taken = taken || pathExists(aside + sibling);
            if (!taken) return aside;
            aside = base + "-" + std::to_string(n);
        }
    }

    /// Renames the companions that exist to `aside` + their suffix; the names of those moved.
    std::vector<std::string> moveCompanions(const std::string& aside) const {
        std::vector<std::string> moved;
        for (const char* sibling : kSiblings) {
            const std::string from = file + sibling;
            if (!pathExists(from)) continue;
            if (std::rename(from.c_str(), (aside + sibling).c_str()) != 0)
                logWarning("could not move " + from + " to " + aside + sibling + ": " + std::strerror(errno));
            else
                moved.push_back(from + " to " + aside + sibling);
        }
        return moved;
    }

    /// Renames the file and its SQLite companions to a fresh `.damaged-<UTC time>` name.
    bool moveAside(std::string& aside, std::string& error) const {
        aside = asideName();
        if (std::rename(file.c_str(), aside.c_str()) != 0) {
            error = std::strerror(errno);
            return false;
        }
        moveCompanions(aside);
        return true;
    }

    /// A log or index left without its database (deleted, or moved by hand) holds committed values
    /// that SQLite would delete without a word on making a fresh file; it is moved aside instead. A
    /// rollback journal beside an empty file is left to SQLite: a run killed while making the file
    /// leaves one, and it holds nothing that was ever committed.
    void moveOrphansAside() const {
        struct stat st;
        if (::stat(file.c_str(), &st) == 0 && st.st_size > 0) return;
        if (!pathExists(file + "-wal") && !pathExists(file + "-shm")) return;
        const std::vector<std::string> moved = moveCompanions(asideName());
        if (moved.empty()) return;
        std::string list;
        for (const std::string& m : moved)
            list += (list.empty() ? "" : ", ") + m;
        logWarning("preferences file " + path + " is missing or empty, but its SQLite companions were left " +
                   "behind; moved " + list + " and starting with default settings");
    }

    enum class Lock { Held, InUse, Unlocked, Failed };

    /// Opens the database file itself (making it, mode 0600, when missing; never through a link) and
    /// locks it for the whole run. flock locks stand apart from the record locks SQLite takes on the
    /// same file, so neither disturbs the other; Unlocked where the file system has no such locks.
    Lock lock(std::string& error) {
        lockFd = ::open(file.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (lockFd < 0) {
            error = errno == ELOOP ? std::string("it is a symbolic link") : std::strerror(errno);
            return Lock::Failed;
        }
        if (::flock(lockFd, LOCK_EX | LOCK_NB) == 0) return Lock::Held;
        if (errno != EWOULDBLOCK) return Lock::Unlocked;
        unlock();
        return Lock::InUse;
    }

    /// What another running copy of the game has saved so far, read without writing anything.
    void loadReadOnly() {
        if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOFOLLOW, nullptr) ==
            SQLITE_OK) {
            sqlite3_busy_timeout(db, kOpenBusyTimeoutMs);
            if (checkSchema().outcome != Outcome::Ready || load().outcome != Outcome::Ready) values.clear();
        }
        if (db) sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        sqlite3_close(db);
        db = nullptr;
    }

    void secondCopy() {
        loadReadOnly();
        logWarning("preferences file " + path + " is in use by another copy of the game that is running; " +
                   "this copy plays with the settings saved so far and saves nothing");
    }

    /// False when the store has to live in memory only; the reason has been logged.
    bool attach(const std::string& where, bool anotherCopyRuns) {
        path = where;
        file = where;
        const std::string memoryOnly = "; settings are kept in memory only this run";
        if (const std::string link = linkAmong(file); !link.empty()) {
            logWarning("preferences file " + path + ": " + link +
                       "; the game follows no link there (another file would be changed in its place), so " +
                       "settings are kept in memory only this run. Give the file's own path instead");
            return false;
        }
        if (anotherCopyRuns) {
            secondCopy();
            return false;
        }
        std::error_code ec;
        const fs::path parent = fs::path(file).parent_path();
        if (!parent.empty()) fs::create_directories(parent, ec);
        if (ec) {
            logWarning("cannot create preferences file " + path + " (cannot create folder " +
                       parent.string() + ": " + ec.message() + ")" + memoryOnly);
            return false;
        }
        // The first attempt may find the file damaged or another program's and move it aside; the
        // second starts on a fresh one, which another copy starting meanwhile may hold already.
        for (int attempt = 0; attempt < 2; ++attempt) {
            std::string error;
            const Lock held = lock(error);
            if (held == Lock::InUse) {
                secondCopy();
                return false;
            }
            if (held == Lock::Failed) {
                logWarning("cannot create preferences file " + path + " (" + error + ")" + memoryOnly);
                return false;
            }
            if (attempt == 0) moveOrphansAside();
            Result r = openDatabase();
            if (r.outcome == Outcome::Ready) {
                // Only now that the file is known to be ours: another program's keeps its mode.
                makePrivate(lockFd, file);
                for (const char* sibling : kSiblings)
                    makePrivate(file + sibling);
                return true;
            }
            unlock();
            if (r.outcome == Outcome::Unusable || attempt > 0) {
                logWarning("cannot use preferences file " + path + " (" + r.reason + ")" + memoryOnly);
                return false;
            }
            const std::string what =
                r.outcome == Outcome::Foreign
                    ? " is another program's SQLite database (" + r.reason + "), not a preferences file"
                    : " is damaged (" + r.reason + ")";
            std::string aside;
            if (!moveAside(aside, error)) {
                logWarning("preferences file " + path + what + " and could not be moved aside (" + error +
                           "); it is left untouched" + memoryOnly);
                return false;
            }
            ++changes;
            logWarning("preferences file " + path + what + "; moved it to " + aside +
                       " and starting with default settings");
        }
        return false;
    }

    void reportFailure(const std::string& what, const std::string& reason) {
        lastFailure = reason;
        if (failureReported) return;
        failureReported = true;
        logWarning("cannot save " + what + " to preferences file " + path + " (" + reason +
                   "); changes are kept in memory and saving is retried later (further failures this run "
                   "are not reported)");
    }

    /// Binds and runs the upsert of one key; SQLite's result (SQLITE_DONE once written).
    int upsertOne(const std::string& key, const Value& value) {
        sqlite3_stmt* s = upsert.get();
        sqlite3_reset(s);
        sqlite3_bind_text64(s, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
        if (const int* i = std::get_if<int>(&value))
            sqlite3_bind_int(s, 2, *i);
        else {
            const std::string& text = std::get<std::string>(value);
            sqlite3_bind_text64(s, 2, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
        }
        const int rc = sqlite3_step(s);
        // Keep no pointers into our strings inside SQLite once we return.
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
        return rc;
    }

    /// Commits the latest values of `keys`, and of every key still unsaved, in one transaction (a lone
    /// key in one autocommitted upsert); true once they are all on disk. On failure none is, and all of
    /// them are kept as unsaved, to be retried together.
    bool commit(std::vector<std::string> keys) {
        for (const std::string& key : unsaved)
            if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(key);
        if (keys.empty()) return true;
        const bool together = keys.size() > 1;
        int rc = SQLITE_OK;
        std::string reason;
        {
            std::lock_guard<std::mutex> lock(writing);
            if (together) rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
            for (std::size_t i = 0; i < keys.size() && rc == SQLITE_OK; ++i) {
                rc = upsertOne(keys[i], values.at(keys[i]));
                if (rc == SQLITE_DONE) rc = SQLITE_OK;
            }
            if (together && rc == SQLITE_OK) rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
            if (rc != SQLITE_OK) {
                reason = reasonOf(db, rc);
                // SQLite may have rolled back by itself (a full disk); then there is nothing left to end.
                if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            }
        }
        if (rc != SQLITE_OK) {
            std::string what;
            for (const std::string& key : keys) {
                what += (what.empty() ? "'" : ", '") + key + "'";
                unsaved.insert(key);
            }
            reportFailure(what, reason);
            return false;
        }
        unsaved.clear();
        changes += keys.size();
        if (observer) {
            notifying = true;
            struct Done {
                bool& flag;
                ~Done() { flag = false; }
            } done{notifying};
            for (const std::string& key : keys) {
                const Value& value = values.at(key);
                const int* i = std::get_if<int>(&value);
                observer(key, i ? std::to_string(*i) : std::get<std::string>(value));
            }
        }
        // A long run in one scene (the endless arena) has no scene load to fold the log back at: a log
        // grown long asks for it itself, again after each fold that writes during it kept from
        // catching up, so the log starts over and stays small.
        if (logPages >= kFoldBackPages && (!checkpointer || checkpointer->idle())) checkpointLater();
        return true;
    }

    bool flushUnsaved() { return commit({}); }

    template <typename T> void set(std::string_view key, T&& value) {
        auto it = values.find(key);
        Value next(std::forward<T>(value));
        if (it == values.end()) {
            it = values.emplace(std::string(key), std::move(next)).first;
        } else {
            // The other type reads as the caller's default, so whoever stored it would never know it went.
            if (it->second.index() != next.index())
                logWarning("preferences file " + (path.empty() ? std::string("(in memory)") : path) +
                           ": key '" + it->first + "' held " + described(it->second) +
                           ", which this write replaces with " + described(next));
            it->second = std::move(next);
        }
        if (!db) return;
        if (batchDepth > 0) {
            if (std::find(batchKeys.begin(), batchKeys.end(), it->first) == batchKeys.end())
                batchKeys.push_back(it->first);
            return;
        }
        commit({it->first});
    }

    void endBatch() {
        if (--batchDepth > 0) return;
        std::vector<std::string> keys = std::move(batchKeys);
        batchKeys.clear();
        if (db && !keys.empty()) commit(std::move(keys));
    }

    /// Saves what is unsaved, then leaves the checkpoint to the checkpointer's thread (started on first
    /// use); only when there can be no such thread is it done here and now.
    void checkpointLater() {
        if (!db) return;
        flushUnsaved();
        if (!checkpointer && threadsAllowed) {
            try {
                checkpointer = std::make_unique<Checkpointer>(file, writing);
            } catch (const std::system_error&) {
                threadsAllowed = false;
            }
        }
        if (!checkpointer) {
            checkpoint(SQLITE_CHECKPOINT_PASSIVE);
            return;
        }
        if (std::string failure = checkpointer->takeFailure(); !failure.empty())
            reportFailure("a checkpoint", failure);
        checkpointer->request(changes != changesAtCheckpoint);
        changesAtCheckpoint = changes;
    }

    /// Saves every value still unsaved wherever the close finds room for it: before the checkpoint, and
    /// again after each checkpoint has folded the log back and freed its space. What still could not
    /// be saved is named in the last message.
    void close() {
        checkpointer.reset();
        // Each checkpoint first saves what it can; the second saves into the room the first freed.
        checkpoint(SQLITE_CHECKPOINT_TRUNCATE);
        if (!unsaved.empty()) checkpoint(SQLITE_CHECKPOINT_TRUNCATE);
        closeDatabase(false);
        if (!unsaved.empty()) {
            std::string keys;
            for (const std::string& key : unsaved)
                keys += (keys.empty() ? "'" : ", '") + key + "'";
            logWarning("could not save " + keys + " to preferences file " + path + " (" + lastFailure +
                       "); these changes are lost");
        }
    }

    void checkpoint(int mode) {
        if (!db) return;
        flushUnsaved();
        const int rc = sqlite3_wal_checkpoint_v2(db, nullptr, mode, nullptr, nullptr);
        const int primary = rc & 0xff;
        // Busy only means a reader is still on the log; the next checkpoint catches up.
        if (rc != SQLITE_OK && primary != SQLITE_BUSY && primary != SQLITE_LOCKED)
            reportFailure("a checkpoint", reasonOf(db, rc));
    }
};

Prefs::Prefs(std::unique_ptr<Impl> impl, std::string path) : impl_(std::move(impl)), path_(std::move(path)) {}

Prefs::~Prefs() {
    impl_->close();
}

std::unique_ptr<Prefs> Prefs::open(const std::string& path, bool anotherCopyRuns) {
    auto impl = std::make_unique<Impl>();
    std::string where;
    if (!path.empty() && path != ":memory:") {
        if (impl->attach(path, anotherCopyRuns))
            where = path;
        else
            impl->saves = false;
    }
    return std::unique_ptr<Prefs>(new Prefs(std::move(impl), std::move(where)));
}

std::unique_ptr<Prefs> Prefs::copyInMemory() const {
    auto impl = std::make_unique<Impl>();
    impl->values = impl_->values;
    impl->saves = impl_->saves;
    // No file changes behind the copy: its count stays where this store's is.
    impl->changes = impl_->changes;
    return std::unique_ptr<Prefs>(new Prefs(std::move(impl), std::string()));
}

std::unique_ptr<Prefs> Prefs::copyInMemory(const std::vector<std::pair<std::string, Value>>& values) const {
    std::unique_ptr<Prefs> copy = copyInMemory();
    copy->impl_->values.clear();
    for (const auto& [key, value] : values)
        copy->impl_->values[key] = value;
    return copy;
}

void Prefs::forEach(const std::function<void(const std::string& key, const Value& value)>& fn) const {
    for (const auto& [key, value] : impl_->values)
        fn(key, value);
}

std::string Prefs::defaultPath() {
    const auto env = [](const char* name) -> std::string {
        const char* v = std::getenv(name);
        return v ? v : "";
    };
    if (std::string p = env("TOWSMASH_PREFS"); !p.empty()) return p;
    const std::string xdg = env("XDG_DATA_HOME");
    // The XDG rules say to ignore a relative XDG_DATA_HOME.
    if (!xdg.empty() && xdg.front() == '/') return xdg + "/towsmash/prefs.sqlite3";
    std::string home = env("HOME");
    if (home.empty()) {
        if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) home = pw->pw_dir;
    }
    if (home.empty()) return "";
    return home + "/.local/share/towsmash/prefs.sqlite3";
}

int Prefs::getInt(std::string_view key, int def) const {
    const auto it = impl_->values.find(key);
    if (it == impl_->values.end()) return def;
    const int* v = std::get_if<int>(&it->second);
    return v ? *v : def;
}

std::string Prefs::getString(std::string_view key, std::string_view def) const {
    const auto it = impl_->values.find(key);
    if (it == impl_->values.end()) return std::string(def);
    const std::string* v = std::get_if<std::string>(&it->second);
    return v ? *v : std::string(def);
}

bool Prefs::has(std::string_view key) const {
    return impl_->values.find(key) != impl_->values.end();
}

void Prefs::setInt(std::string_view key, int value) {
    impl_->set(key, value);
}

void Prefs::setString(std::string_view key, std::string_view value) {
    impl_->set(key, std::string(value));
}

void Prefs::batch(const std::function<void()>& writes) {
    ++impl_->batchDepth;
    try {
        writes();
    } catch (...) {
        impl_->endBatch();
        throw;
    }
    impl_->endBatch();
}

bool Prefs::savesChanges() const {
    return impl_->saves;
}

void Prefs::checkpoint() {
    ENGINE_CHECK(impl_->batchDepth == 0 && !impl_->notifying,
                 "a checkpoint folds the log back between writes (at a scene load, at exit); from inside a "
                 "batch or the write observer it would save half of a write: call it once the write is done");
    impl_->checkpointLater();
}

std::uint64_t Prefs::changes() const {
    return impl_->changes;
}

void Prefs::setWriteObserver(std::function<void(std::string_view key, std::string_view value)> observer) {
    impl_->observer = std::move(observer);
}

} // namespace engine
