#include "engine/prefs/Prefs.h"
#include "engine/core/Log.h"
#include "support/Db.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <regex>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened gives an empty string instead of an error, so comparing it with
// expected non-empty bytes simply fails. Binary mode keeps database and log bytes unchanged.
std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces whatever the file held. The temporary stream closes at the end of the statement, so the
// bytes are visible to the next one, and an empty string still creates a file of zero bytes. A
// failure to write is not reported.
void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

using testsupport::Db;

// The value column has no declared type, so SQLite stores what it is given: 42 stays an integer
// and '42' stays text. Declared TEXT, it would turn 42 into '42' and the two kinds could not be
// told apart. The text is also compared character by character with sqlite_master, so even its
// spacing matters.
constexpr const char* kSchema = "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, value NOT NULL)";

/// Each test gets its own folder, removed afterwards.
class Prefs : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::path(::testing::TempDir()) / "prefs-XXXXXX").string();
        // mkdtemp replaces the X's in place, so it needs a writable buffer, and the pattern holds
        // the real folder name only after the call. A fatal failure here keeps the test body from
        // running.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        path_ = dir_ + "/prefs.sqlite3";
    }
    void TearDown() override {
        // The overload with an error code does not throw, so a failed cleanup cannot fail a test.
        // If no folder was made, dir_ is empty and nothing is removed.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    /// Names in the folder that were moved aside as damaged.
    std::vector<std::string> damagedFiles() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_)) {
            const std::string name = entry.path().filename().string();
            // Finding the text at position 0, with the search limited to position 0, is a prefix
            // test.
            if (name.rfind("prefs.sqlite3.damaged-", 0) == 0) names.push_back(name);
        }
        // Directory order is unspecified. Sorting puts a name before the same name with a suffix,
        // so the moved database comes first and its -shm and -wal follow, which the callers rely
        // on when they take element 0.
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string dir_;
    std::string path_;
};

TEST_F(Prefs, ReadsGiveTheCallersDefaultForMissingKeysAndOtherTypes) {
    {
        // The scope closes this store before the file is opened again, so the reads below are
        // answered from what was saved and not from this object's memory.
        auto prefs = engine::Prefs::open(path_);
        prefs->setInt("SelectedController", 3);
        prefs->setString("Name", "ace");
        prefs->setString("Number", "12");
        prefs->setInt("Low", INT_MIN);
        prefs->setInt("High", INT_MAX);
        prefs->setString("Empty", "");
        // The same key is written as text and then as an int. The later write must replace both
        // value and type, so afterwards the string getter gives its default.
        prefs->setString("Switched", "text first");
        prefs->setInt("Switched", 4);
    }
    struct Case {
        const char* key;
        bool has;
        int asInt;
        const char* asString;
    };
    // The defaults -7 and "dflt" are stored nowhere, so seeing one proves that the getter fell
    // back. Keys are case sensitive, the text "12" is not converted to a number, and an empty text
    // counts as present, unlike an absent key.
    const Case cases[] = {
        {"SelectedController", true, 3, "dflt"},
        {"selectedController", false, -7, "dflt"},
        {"Name", true, -7, "ace"},
        {"Number", true, -7, "12"},
        {"Low", true, INT_MIN, "dflt"},
        {"High", true, INT_MAX, "dflt"},
        {"Empty", true, -7, ""},
        {"Switched", true, 4, "dflt"},
        {"Missing", false, -7, "dflt"},
        {"", false, -7, "dflt"},
    };
    auto reopened = engine::Prefs::open(path_);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(reopened->has(c.key), c.has);
        EXPECT_EQ(reopened->getInt(c.key, -7), c.asInt);
        EXPECT_EQ(reopened->getString(c.key, "dflt"), c.asString);
    }
}

TEST_F(Prefs, ValuesWrittenByAnotherProgramReadBackOnlyAsTheirOwnType) {
    struct Case {
        const char* literal;
        bool has;
        int asInt;
        const char* asString;
    };
    // Each literal goes into the SQL unquoted, so SQLite decides its type. The limits of int are
    // tested from both sides: 2147483647 reads back, while 2147483648, one more, fits no int and
    // must count as absent instead of wrapping round. Fractions and blobs are likewise neither int
    // nor text.
    const Case cases[] = {
        {"42", true, 42, "dflt"},
        {"'42'", true, -7, "42"},
        {"2147483647", true, INT_MAX, "dflt"},
        {"-2147483648", true, INT_MIN, "dflt"},
        {"2147483648", false, -7, "dflt"},
        {"-2147483649", false, -7, "dflt"},
        {"1.5", false, -7, "dflt"},
        {"X'00ff'", false, -7, "dflt"},
        {"''", true, -7, ""},
    };
    {
        Db db(path_);
        ASSERT_EQ(db.exec(kSchema), "");
        for (std::size_t i = 0; i < std::size(cases); ++i)
            ASSERT_EQ(
                db.exec("INSERT INTO prefs VALUES('k" + std::to_string(i) + "', " + cases[i].literal + ")"),
                "");
    }
    // Capture starts before the store opens, so a report is found whether it is logged on opening
    // or on reading.
    engine::LogCapture log;
    auto prefs = engine::Prefs::open(path_);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const std::string key = "k" + std::to_string(i);
        SCOPED_TRACE(c.literal);
        EXPECT_EQ(prefs->has(key), c.has);
        EXPECT_EQ(prefs->getInt(key, -7), c.asInt);
        EXPECT_EQ(prefs->getString(key, "dflt"), c.asString);
        // A value the game cannot use is reported by key, so whoever wrote it can find it.
        EXPECT_EQ(log.contains("'" + key + "'"), !c.has);
    }
    EXPECT_TRUE(damagedFiles().empty());
}

TEST_F(Prefs, FileHasThePublicSchemaMode0600AndTypedValues) {
    const std::string nested = dir_ + "/a/b/prefs.sqlite3";
    {
        // With no umask, the mode comes from the store alone.
        struct NoUmask {
            // The initializer changes the umask when the object is made and the destructor
            // restores it, even if a fatal assertion leaves the scope early. The umask belongs to
            // the whole process, so leaving it at 0 would affect later tests.
            mode_t old = ::umask(0);
            ~NoUmask() { ::umask(old); }
        } noUmask;
        auto prefs = engine::Prefs::open(nested);
        EXPECT_EQ(prefs->path(), nested);
        prefs->setInt("n", 42);
        prefs->setString("t", "42");
        // The log is checked while the store is open, because SQLite normally deletes it when the
        // last connection closes. The mask 07777 drops the file type bits and keeps the
        // permission, set-id and sticky bits.
        for (const std::string& file : {nested, nested + "-wal"}) {
            struct stat st {};
            ASSERT_EQ(::stat(file.c_str(), &st), 0) << file;
            EXPECT_EQ(st.st_mode & 07777, 0600u) << file;
        }
        // Another program sees each write as soon as it returns.
        Db db(nested);
        EXPECT_EQ(db.one("SELECT typeof(value) || ':' || value FROM prefs WHERE key='n'"), "integer:42");
    }
    Db db(nested);
    EXPECT_EQ(db.one("SELECT sql FROM sqlite_master WHERE name='prefs'"), kSchema);
    EXPECT_EQ(db.one("SELECT typeof(value) FROM prefs WHERE key='n'"), "integer");
    EXPECT_EQ(db.one("SELECT typeof(value) FROM prefs WHERE key='t'"), "text");
    EXPECT_EQ(db.one("PRAGMA journal_mode"), "wal");
}

TEST_F(Prefs, OtherTablesInTheFileAreKept) {
    {
        Db db(path_);
        // These stand for data owned by someone else: a second table and a user_version of 7. The
        // store must accept the file without a warning and leave both as they are, though it
        // writes before and after a checkpoint.
        ASSERT_EQ(db.exec(std::string(kSchema) +
                          "; CREATE TABLE scores(name TEXT, points INTEGER);"
                          "INSERT INTO scores VALUES('ace', 900); PRAGMA user_version=7;"),
                  "");
    }
    engine::LogCapture log;
    {
        auto prefs = engine::Prefs::open(path_);
        prefs->setInt("n", 1);
        prefs->checkpoint();
        prefs->setInt("n", 2);
    }
    EXPECT_TRUE(log.warnings().empty());
    Db db(path_);
    EXPECT_EQ(db.one("SELECT name || points FROM scores"), "ace900");
    EXPECT_EQ(db.one("SELECT value FROM prefs WHERE key='n'"), "2");
    EXPECT_EQ(db.one("PRAGMA user_version"), "7");
}

/// A valid database of several pages, cut in half.
std::string truncatedDatabase(const std::string& scratch) {
    {
        Db db(scratch);
        // The 300 rows each hold 120 hex characters, about 36,000 in all, so the file spans
        // several pages. The first half keeps the SQLite header and so still looks like a
        // database, but pages it refers to are gone.
        db.exec(std::string(kSchema) +
                "; WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c WHERE x<300) "
                "INSERT INTO prefs SELECT 'k'||x, hex(randomblob(60)) FROM c;");
    }
    const std::string bytes = readBytes(scratch);
    return bytes.substr(0, bytes.size() / 2);
}

// Runs the SQL on a new file and returns that file's bytes. Errors from the SQL are ignored and
// the file stays in place, so each call needs a scratch name of its own, or CREATE TABLE would
// meet the earlier table.
std::string databaseFrom(const std::string& scratch, const std::string& sql) {
    {
        Db db(scratch);
        db.exec(sql);
    }
    return readBytes(scratch);
}

TEST_F(Prefs, DamagedFileIsMovedAsideIntactAndTheStoreStartsFresh) {
    // The fixed seed gives the same noise on every run, so a failure can be repeated.
    std::mt19937 random(7);
    std::string noise(4096, '\0');
    for (char& c : noise)
        c = static_cast<char>(random());
    const std::string scratch = dir_ + "/scratch.sqlite3";
    struct Case {
        const char* name;
        std::string bytes;
        bool withWal;
    };
    // The cases run from files that are no database at all to valid databases whose prefs has the
    // wrong shape. The latter matter because SQLite opens them without complaint, so the store has
    // to look at the schema to reject them.
    const Case cases[] = {
        {"random bytes", noise, true},
        {"text file", "volume=3\n", false},
        {"truncated database", truncatedDatabase(scratch), false},
        {"prefs of another schema",
         databaseFrom(scratch + "1",
                      "CREATE TABLE prefs(name TEXT, score INTEGER); INSERT INTO prefs VALUES('k1', 1)"),
         false},
        {"prefs value column typed TEXT",
         databaseFrom(scratch + "2", "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL);"
                                     "INSERT INTO prefs VALUES('k1', 1)"),
         false},
        {"prefs is a view",
         databaseFrom(scratch + "3",
                      "CREATE TABLE t(a); CREATE VIEW prefs AS SELECT a AS key, a AS value FROM t"),
         false},
    };
    // The whole name has to match, so a numbered name such as one ending in Z-1 is rejected. That
    // holds only if no earlier file has taken the name for the same second.
    const std::regex asideName(R"(prefs\.sqlite3\.damaged-\d{8}T\d{6}Z)");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(path_, c.bytes);
        if (c.withWal) writeBytes(path_ + "-wal", "leftover log");
        engine::LogCapture log;
        {
            auto prefs = engine::Prefs::open(path_);
            EXPECT_EQ(prefs->path(), path_);
            EXPECT_FALSE(prefs->has("k1"));
            EXPECT_EQ(prefs->getInt("k1", 5), 5);
            // Moving the file aside changed what is on disk, as the write after it does.
            EXPECT_EQ(prefs->changes(), 1u);
            prefs->setInt("fresh", 1);
            EXPECT_EQ(prefs->changes(), 2u);
        }
        const std::vector<std::string> moved = damagedFiles();
        ASSERT_FALSE(moved.empty());
        ASSERT_TRUE(std::regex_match(moved[0], asideName)) << moved[0];
        const std::string aside = dir_ + "/" + moved[0];
        EXPECT_EQ(readBytes(aside), c.bytes);
        if (c.withWal) {
            EXPECT_EQ(readBytes(aside + "-wal"), "leftover log");
        }
        // The log travels with its file, along with the index SQLite may have made for it.
        for (std::size_t i = 1; i < moved.size(); ++i)
            EXPECT_TRUE(c.withWal && (moved[i] == moved[0] + "-wal" || moved[i] == moved[0] + "-shm"))
                << moved[i];
        // One warning covers the whole move, even when a log was moved along with the database.
        ASSERT_EQ(log.warnings().size(), 1u);
        // The new name begins with the old path, so finding the path alone would prove nothing.
        // The space after it makes the match stand for the original file.
        EXPECT_TRUE(log.contains(path_ + " "));
        EXPECT_TRUE(log.contains(aside));

        // A second opening has to find an ordinary database, with the value saved and nothing to
        // report.
        engine::LogCapture reopenLog;
        EXPECT_EQ(engine::Prefs::open(path_)->getInt("fresh"), 1);
        EXPECT_TRUE(reopenLog.warnings().empty());
        // Cases can follow each other within one second. Without this removal the next one would
        // find its timestamp name taken and get a numbered name, which the pattern above does not
        // accept.
        for (const std::string& name : moved)
            fs::remove(dir_ + "/" + name);
        fs::remove(path_);
    }
}

TEST_F(Prefs, MovingAsideNeverOverwritesAnEarlierDamagedFile) {
    // Taken names for this second and the next two, in case the clock ticks during the test.
    std::vector<std::string> taken;
    const std::time_t now = std::time(nullptr);
    // If the clock read 12:00:00 above, the names for 12:00:00, 12:00:01 and 12:00:02 are all
    // occupied, so the move meets a taken name even when it happens a second or two later. The
    // stamp is in UTC, in the same form the store uses.
    for (std::time_t t = now; t <= now + 2; ++t) {
        std::tm tm{};
        gmtime_r(&t, &tm);
        char stamp[32];
        std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &tm);
        taken.push_back(path_ + ".damaged-" + stamp);
        writeBytes(taken.back(), "earlier");
    }
    writeBytes(path_, "not a database at all");
    engine::LogCapture log;
    engine::Prefs::open(path_);
    for (const std::string& name : taken)
        EXPECT_EQ(readBytes(name), "earlier") << name;
    // Which of the names was tried depends on the clock, so all are probed. Exactly one may have a
    // "-1" sibling, and it must hold the bytes of the file that was moved.
    int found = 0;
    for (const std::string& name : taken)
        if (fs::exists(name + "-1")) {
            EXPECT_EQ(readBytes(name + "-1"), "not a database at all");
            EXPECT_TRUE(log.contains(name + "-1"));
            ++found;
        }
    EXPECT_EQ(found, 1);
}

TEST_F(Prefs, EmptyFileOpensAsAnEmptyStoreWithoutBeingMoved) {
    // SQLite takes a file of zero bytes as an empty database, so there is nothing in it to
    // preserve or warn about.
    writeBytes(path_, "");
    engine::LogCapture log;
    {
        auto prefs = engine::Prefs::open(path_);
        EXPECT_FALSE(prefs->has("n"));
        prefs->setInt("n", 9);
    }
    EXPECT_TRUE(log.warnings().empty());
    EXPECT_TRUE(damagedFiles().empty());
    EXPECT_EQ(engine::Prefs::open(path_)->getInt("n"), 9);
}

TEST_F(Prefs, FailedWriteIsLoggedOnceKeptInMemoryAndSavedOnceTheFileIsFree) {
    auto prefs = engine::Prefs::open(path_);
    int committed = 0;
    // Counts values that reached the file, not calls to the setters. The difference shows below:
    // the count stays at 1 while the file is locked, though two more values are set.
    prefs->setWriteObserver([&](std::string_view, std::string_view) { ++committed; });
    prefs->setInt("a", 1);
    ASSERT_EQ(committed, 1);
    {
        // Root ignores file modes, so another writer holding the lock is what makes writes fail here.
        Db locker(path_);
        // The timeout applies to the locker's own connection: if the lock were not free, its BEGIN
        // would fail at once instead of waiting.
        sqlite3_busy_timeout(locker.raw(), 0);
        ASSERT_EQ(locker.exec("BEGIN EXCLUSIVE"), "");
        engine::LogCapture log;
        prefs->setInt("a", 2);
        prefs->setString("b", "x");
        prefs->checkpoint();
        // Two failed writes and a checkpoint under the same lock give one warning between them, so
        // a lasting failure does not flood the log.
        ASSERT_EQ(log.warnings().size(), 1u);
        EXPECT_TRUE(log.contains(path_));
        EXPECT_TRUE(log.contains("database is locked"));
        EXPECT_EQ(committed, 1);
        EXPECT_EQ(prefs->changes(), 1u);
        EXPECT_EQ(prefs->getInt("a"), 2);
        EXPECT_EQ(prefs->getString("b"), "x");
        ASSERT_EQ(locker.exec("ROLLBACK"), "");
    }
    // A checkpoint also retries what is held in memory. The pending values of "a" and "b" are both
    // committed here, which takes the observer's count and the change count from 1 to 3.
    prefs->checkpoint();
    EXPECT_EQ(committed, 3);
    EXPECT_EQ(prefs->changes(), 3u);
    prefs.reset();
    auto reopened = engine::Prefs::open(path_);
    EXPECT_EQ(reopened->getInt("a"), 2);
    EXPECT_EQ(reopened->getString("b"), "x");
}

TEST_F(Prefs, CheckpointFoldsTheLogIntoTheFileWhileTheStoreGoesOnBeingWritten) {
    auto prefs = engine::Prefs::open(path_);
    // The database file on its own, as a copy without its log, holds only what checkpoints put there.
    const std::string alone = dir_ + "/alone.sqlite3";
    auto inFileAlone = [&] {
        fs::copy_file(path_, alone, fs::copy_options::overwrite_existing);
        fs::remove(alone + "-wal");
        Db db(alone);
        return db.one("SELECT group_concat(key || '=' || value) FROM (SELECT * FROM prefs ORDER BY key)");
    };
    // Fewer writes than make the store ask for a fold of its own (a log of 128 pages), whose timing
    // would decide the first check.
    for (int coins = 1; coins <= 60; ++coins)
        prefs->setInt("coins", coins);
    prefs->setString("name", "tow");
    EXPECT_NE(inFileAlone(), "coins=60,name=tow");
    prefs->checkpoint();
    // The store does not wait for it: writes go on meanwhile and are seen at once.
    prefs->setInt("level", 3);
    EXPECT_EQ(Db(path_).one("SELECT value FROM prefs WHERE key='level'"), "3");
    // It happens on its own thread; it is given far longer than a disk needs.
    std::string seen;
    for (int wait = 0; wait < 1000; ++wait) {
        seen = inFileAlone();
        if (seen.find("coins=60") != std::string::npos) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_NE(seen.find("coins=60"), std::string::npos) << seen;
    EXPECT_NE(seen.find("name=tow"), std::string::npos) << seen;
    prefs.reset();
    EXPECT_EQ(inFileAlone(), "coins=60,level=3,name=tow") << "closing folds back the rest";
}

TEST_F(Prefs, UnusableLocationRunsInMemoryWithAWarning) {
    writeBytes(dir_ + "/file", "x");
    fs::create_directory(dir_ + "/folder");
    struct Case {
        std::string path;
        bool warns;
    };
    const Case cases[] = {
        {dir_ + "/file/prefs.sqlite3", true}, // parent is a file
        {dir_ + "/folder", true},             // the path is a folder
        {"", false},
        {":memory:", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        engine::LogCapture log;
        auto prefs = engine::Prefs::open(c.path);
        // An empty path is how the store says that it has no file behind it, both when the caller
        // asked for memory and when the location could not be used. Only the second case deserves
        // a warning.
        EXPECT_EQ(prefs->path(), "");
        prefs->setInt("n", 3);
        prefs->setString("s", "t");
        EXPECT_EQ(prefs->getInt("n"), 3);
        EXPECT_EQ(prefs->getString("s"), "t");
        EXPECT_EQ(log.warnings().size(), c.warns ? 1u : 0u);
        if (c.warns) {
            EXPECT_TRUE(log.contains(c.path));
        }
    }
    // The obstacles themselves must survive: the file in the way keeps its byte and the folder
    // gains no files.
    EXPECT_EQ(readBytes(dir_ + "/file"), "x");
    EXPECT_TRUE(fs::is_directory(dir_ + "/folder"));
    EXPECT_TRUE(fs::is_empty(dir_ + "/folder"));
}

TEST_F(Prefs, TenMegabyteTextRoundTrips) {
    std::string big(10 * 1024 * 1024, '\0');
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>('a' + i % 26);
    big[big.size() / 2] = '\0'; // the length must come from the value, not from a terminator
    // The temporary store closes at the end of this statement. If it were still open, the next one
    // would count as a second copy on the same file.
    engine::Prefs::open(path_)->setString("big", big);
    // A plain comparison keeps a failure from printing two texts of ten megabytes.
    EXPECT_TRUE(engine::Prefs::open(path_)->getString("big") == big);
}

TEST_F(Prefs, KilledWriterLosesNoAcknowledgedWrite) {
    // The seed differs on each run to vary the moment of the kill, and the trace prints it with
    // any failure.
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::map<std::string, std::string> acknowledged;
    int lastN = 0;
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(fds[0]);
            auto prefs = engine::Prefs::open(path_);
            // The observer runs for a committed write, so a line in the pipe is the
            // acknowledgement. Lines this short are written to a pipe in one piece, and bytes
            // already in it outlive the writer, so the parent can still read them after the kill.
            prefs->setWriteObserver([&](std::string_view key, std::string_view value) {
                const std::string line = std::string(key) + "=" + std::string(value) + "\n";
                if (::write(fds[1], line.data(), line.size()) != static_cast<ssize_t>(line.size()))
                    ::_exit(3);
            });
            // Each round goes on from the stored number, so keys are not reused. For i = 150 the
            // child writes n=150, then s150=v150, then requests a checkpoint, so that kills can
            // also land around checkpoints.
            for (int i = prefs->getInt("n") + 1; i < INT_MAX; ++i) {
                prefs->setInt("n", i);
                if (i % 3 == 0) prefs->setString("s" + std::to_string(i), "v" + std::to_string(i));
                if (i % 50 == 0) prefs->checkpoint();
            }
            ::_exit(0);
        }
        ::close(fds[1]);
        std::string received;
        char buf[4096];
        ssize_t got = 0;
        // Kill only once writing is under way, then at a random moment.
        while (received.find('\n') == std::string::npos && (got = ::read(fds[0], buf, sizeof buf)) > 0)
            received.append(buf, static_cast<std::size_t>(got));
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 5000));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // Collects the lines sent before the kill. The loop ends because the parent closed its own
        // writing end earlier and the child's is gone. With either one open, the read would wait
        // forever.
        while ((got = ::read(fds[0], buf, sizeof buf)) > 0)
            received.append(buf, static_cast<std::size_t>(got));
        ::close(fds[0]);
        // Proves that the kill ended the child. A normal exit would mean that it failed to report
        // a write or ran out of numbers, and the round would then say nothing about crashes.
        ASSERT_TRUE(WIFSIGNALED(status)) << "child exited with " << WEXITSTATUS(status);

        const auto acks = testsupport::parseAcknowledgedWrites(received);
        ASSERT_FALSE(acks.empty());
        for (const auto& [key, value] : acks) {
            acknowledged[key] = value;
            if (key == "n") lastN = std::stoi(value);
        }
        {
            // The check uses a plain SQLite connection before the store opens the file, so it
            // judges what the crash left and not something the store put right.
            Db db(path_);
            EXPECT_EQ(db.one("PRAGMA integrity_check"), "ok");
        }
        engine::LogCapture log;
        auto prefs = engine::Prefs::open(path_);
        EXPECT_TRUE(log.warnings().empty());
        // The write after the last acknowledged one may have committed just before the kill.
        const int n = prefs->getInt("n");
        EXPECT_TRUE(n == lastN || n == lastN + 1) << "stored " << n << ", last acknowledged " << lastN;
        // The map grows over the rounds, so later rounds also recheck the values of earlier ones.
        // A text whose commit was never reported is not in it: if the kill falls between n=150 and
        // s150, the next round starts at 151 and s150 is never expected.
        for (const auto& [key, value] : acknowledged)
            if (key != "n") {
                ASSERT_EQ(prefs->getString(key), value) << key;
            }
        lastN = n;
    }
}

/// What a child process did: the text its body returned, then what it logged, in order.
struct ChildRun {
    std::string result;
    std::vector<std::string> warnings;
};

/// Runs `body` in a child process whose files cannot grow past `limit` bytes: a write beyond it fails
/// as on a full disk (EFBIG, with SIGXFSZ ignored), the same way on every run.
ChildRun withFilesLimitedTo(rlim_t limit, const std::function<std::string()>& body) {
    int fds[2];
    // Failures of the harness come back as a marker in the result with no warnings, so a caller
    // that expects warnings fails and does not take the run for a quiet success.
    if (::pipe(fds) != 0) return {"<no pipe>", {}};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        std::signal(SIGXFSZ, SIG_IGN);
        // Both the soft and the hard limit are set. They last as long as the process, which is why
        // this happens in a child: in the test process the later tests would be limited too.
        const rlimit small{limit, limit};
        if (::setrlimit(RLIMIT_FSIZE, &small) != 0) ::_exit(2);
        std::string said;
        {
            engine::LogCapture log;
            // A store local to the body is destroyed before the call returns, so warnings from its
            // closing are already captured when they are listed below. Each text ends in a zero
            // byte, which keeps line breaks inside a warning intact.
            said = body() + '\0';
            for (const std::string& w : log.warnings())
                said += w + '\0';
        }
        // The size limit applies to regular files and not to pipes, so the report can still be
        // sent.
        const bool sent = ::write(fds[1], said.data(), said.size()) == static_cast<ssize_t>(said.size());
        ::_exit(sent ? 0 : 3);
    }
    ::close(fds[1]);
    std::string received;
    char buf[4096];
    // Reads to the end before waiting for the child. The other way round, a report larger than the
    // pipe's buffer would block the child while the parent waited for it to exit.
    for (ssize_t got; (got = ::read(fds[0], buf, sizeof buf)) > 0;)
        received.append(buf, static_cast<std::size_t>(got));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {"<child failed>", {}};
    std::vector<std::string> parts;
    // Splits at the zero bytes: "12", "w1" and "w2", each followed by one, give three parts, the
    // first being the result. An empty result still gives an empty first part, so the warnings
    // keep their places.
    for (std::size_t start = 0, end; (end = received.find('\0', start)) != std::string::npos; start = end + 1)
        parts.push_back(received.substr(start, end - start));
    if (parts.empty()) return {"<nothing said>", {}};
    return {parts.front(), std::vector<std::string>(parts.begin() + 1, parts.end())};
}

// The disk fills during play: writes fail and are kept in memory. At exit the checkpoint folds the log
// back and frees its room, and every value the game held is saved into that room.
TEST_F(Prefs, FullDiskAtExitSavesEveryValueOnceTheCheckpointFreesRoom) {
    // Creates the file and its table before any limit applies, so the child starts from a working
    // store.
    engine::Prefs::open(path_)->setInt("coin", 0);
    const auto [coinHeld, said] = withFilesLimitedTo(64 * 1024, [&] {
        auto prefs = engine::Prefs::open(path_);
        bool failing = false;
        prefs->setWriteObserver([&](std::string_view, std::string_view) { failing = false; });
        int coin = 0, failed = 0;
        while (failed < 10 && coin < 100000) {
            // The flag is raised before each write and the observer lowers it on a commit, so it
            // is still up afterwards only if nothing was saved. Ten such failures count as a full
            // disk, and the cap on coin ends the loop if that never happens.
            failing = true;
            prefs->setInt("coin", ++coin);
            failed += failing;
        }
        // These keys are first set after the disk has filled, so the exit has new rows to insert
        // as well as "coin" to update.
        prefs->setString("selectedVehicle", "Jet");
        prefs->setInt("level", 7);
        return failed < 10 ? std::string("the disk never filled") : std::to_string(coin);
    });
    ASSERT_FALSE(said.empty());
    EXPECT_NE(said.front().find("saving is retried later"), std::string::npos) << said.front();
    for (const std::string& w : said)
        EXPECT_EQ(w.find("lost"), std::string::npos) << w;
    auto reopened = engine::Prefs::open(path_);
    // The child returned the last coin it held in memory, including values whose writes had
    // failed. Equality shows that the exit saved the newest value and not the last one that
    // fitted.
    EXPECT_EQ(std::to_string(reopened->getInt("coin")), coinHeld);
    EXPECT_EQ(reopened->getString("selectedVehicle"), "Jet");
    EXPECT_EQ(reopened->getInt("level"), 7);
}

// With no room at any point of the exit, the last thing said names every value that was not saved.
TEST_F(Prefs, FullDiskThroughoutTheExitNamesTheUnsavedKeysLast) {
    {
        auto prefs = engine::Prefs::open(path_);
        prefs->setInt("coin", 5);
        prefs->setInt("level", 2);
    }
    // Another program keeps the log and its index open, so the game needs no room to start.
    Db other(path_);
    ASSERT_EQ(other.exec("PRAGMA journal_mode=WAL; UPDATE prefs SET value=value WHERE key='coin'"), "");
    // A log frame is a page plus a 24-byte header, after a log header of 32 bytes. With pages of
    // 4096 bytes, even the first frame ends at 4152 and so passes this limit, which leaves no room
    // for a single commit.
    const auto said = withFilesLimitedTo(4096, [&] {
                          auto prefs = engine::Prefs::open(path_);
                          prefs->setInt("coin", 900);
                          prefs->setString("selectedVehicle", "Jet");
                          return std::string();
                      }).warnings;
    ASSERT_GE(said.size(), 2u);
    // Only keys changed in this run and still unsaved are named. "level" was saved before and not
    // touched, so it does not appear.
    EXPECT_NE(said.back().find("could not save 'coin', 'selectedVehicle' to preferences file " + path_),
              std::string::npos)
        << said.back();
    EXPECT_NE(said.back().find("these changes are lost"), std::string::npos) << said.back();
    EXPECT_EQ(engine::Prefs::open(path_)->getInt("coin"), 5) << "what was saved before stays";
}

// A log (or its index) whose database was deleted holds committed values: it is moved aside like a
// damaged file, with a warning that names where it went, and never deleted.
TEST_F(Prefs, CompanionsLeftWithoutTheirDatabaseAreMovedAsideNeverDeleted) {
    // A real log: a writer that dies before it can fold its log back, the main file then removed.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child leaves through _exit, which runs no destructors, so the store never closes and
        // its log stays on disk with both values in it.
        auto prefs = engine::Prefs::open(path_);
        prefs->setInt("coin", 1500);
        prefs->setString("selectedVehicle", "Jet");
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(fs::exists(path_ + "-wal"));
    const std::string realLog = readBytes(path_ + "-wal");

    struct Case {
        const char* what;
        bool emptyMain;
        std::map<std::string, std::string> companions;
    };
    const Case cases[] = {
        {"the log of a killed run", false, {{"-wal", realLog}}},
        {"log and index", false, {{"-wal", "log"}, {"-shm", "index"}}},
        {"index alone", false, {{"-shm", "index"}}},
        {"log beside an empty file", true, {{"-wal", realLog}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty folder, so the files found afterwards come from this case
        // alone.
        for (const auto& entry : fs::directory_iterator(dir_))
            fs::remove(entry.path());
        if (c.emptyMain) writeBytes(path_, "");
        for (const auto& [suffix, bytes] : c.companions)
            writeBytes(path_ + suffix, bytes);
        engine::LogCapture log;
        {
            auto prefs = engine::Prefs::open(path_);
            EXPECT_EQ(prefs->path(), path_);
            prefs->setInt("fresh", 1);
        }
        const std::vector<std::string> moved = damagedFiles();
        // Only the companions are moved. The main file is absent or empty and holds nothing to
        // keep, so it must not add to the count.
        ASSERT_EQ(moved.size(), c.companions.size());
        ASSERT_EQ(log.warnings().size(), 1u);
        for (const auto& [suffix, bytes] : c.companions) {
            // Looks for the moved file by its ending, because the time in the middle of its name
            // is not known here. The suffix has to stay last: SQLite finds a log by the database's
            // name plus "-wal".
            const auto it = std::find_if(moved.begin(), moved.end(), [&](const std::string& name) {
                return name.size() > suffix.size() &&
                       name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
            });
            ASSERT_NE(it, moved.end()) << suffix;
            EXPECT_EQ(readBytes(dir_ + "/" + *it), bytes) << *it;
            EXPECT_TRUE(log.contains(path_ + suffix + " to " + dir_ + "/" + *it)) << log.warnings()[0];
        }
        EXPECT_EQ(engine::Prefs::open(path_)->getInt("fresh"), 1) << "a fresh store works as usual";
    }
}

// A text written under an int key (the sqlite3 tool makes that easy) still reads as the default, but the
// write that replaces it says what it replaced.
TEST_F(Prefs, WriteThatReplacesAValueOfTheOtherTypeNamesKeyAndValue) {
    {
        Db db(path_);
        ASSERT_EQ(db.exec(std::string(kSchema) + "; INSERT INTO prefs VALUES('coin', '1500'), ('level', 3)"),
                  "");
    }
    engine::LogCapture log;
    auto prefs = engine::Prefs::open(path_);
    EXPECT_EQ(prefs->getInt("coin", 0), 0);
    // Only this write meets a value of the other type. The next one replaces the int 3, and
    // "level" held an int from the start, so a single warning is expected.
    prefs->setInt("coin", 3);
    prefs->setInt("coin", 6);
    prefs->setInt("level", 4);
    ASSERT_EQ(log.warnings().size(), 1u);
    EXPECT_TRUE(log.contains("key 'coin' held the text '1500', which this write replaces with the int 3"))
        << log.warnings()[0];
    EXPECT_TRUE(log.contains(path_));
}

// Two copies of the game on one file would each overwrite the other's progress. The second one says so,
// plays with what the first has saved, and writes nothing; the first saves on as usual.
TEST_F(Prefs, SecondCopyOnTheSameFileSaysSoAndSavesNothing) {
    auto first = engine::Prefs::open(path_);
    first->setInt("coin", 40);
    engine::LogCapture log;
    {
        auto second = engine::Prefs::open(path_);
        ASSERT_EQ(log.warnings().size(), 1u);
        EXPECT_TRUE(log.contains("preferences file " + path_ +
                                 " is in use by another copy of the game that is running; this copy plays "
                                 "with the settings saved so far and saves nothing"))
            << log.warnings()[0];
        EXPECT_EQ(second->path(), "");
        EXPECT_FALSE(second->savesChanges()) << "so the menu can say so";
        EXPECT_TRUE(first->savesChanges());
        EXPECT_EQ(second->getInt("coin"), 40);
        second->setInt("coin", 999);
        EXPECT_EQ(second->getInt("coin"), 999);
        EXPECT_FALSE(second->copyInMemory()->savesChanges()) << "a throwaway copy of it is no different";
    }
    first->setInt("coin", 43);
    EXPECT_EQ(Db(path_).one("SELECT value FROM prefs WHERE key='coin'"), "43");
    first.reset();
    engine::LogCapture afterwards;
    EXPECT_EQ(engine::Prefs::open(path_)->getInt("coin"), 43);
    EXPECT_TRUE(afterwards.warnings().empty()) << "the lock goes with the copy that held it";
}

// The browser's second tab: the page knows from the browser's own lock that another tab holds the
// store (its file here is a copy, no lock file can tell). Told so, the store reads what is saved, says
// so, and never writes: not the file, not a damaged file's move, not a checkpoint at close.
TEST_F(Prefs, ACopyToldThatAnotherOneRunsReadsTheFileAndNeverWritesIt) {
    engine::Prefs::open(path_)->setInt("coin", 40);
    const std::string before = testsupport::readFile(path_);
    engine::LogCapture log;
    {
        auto second = engine::Prefs::open(path_, true);
        ASSERT_EQ(log.warnings().size(), 1u);
        EXPECT_TRUE(log.contains("is in use by another copy of the game that is running"))
            << log.warnings()[0];
        EXPECT_FALSE(second->savesChanges());
        EXPECT_EQ(second->getInt("coin"), 40);
        second->setInt("coin", 999);
        second->checkpoint();
        EXPECT_EQ(second->changes(), 0u) << "nothing for the page to copy into IndexedDB";
    }
    EXPECT_EQ(testsupport::readFile(path_), before) << "the file is left byte for byte as it was";
    EXPECT_EQ(engine::Prefs::open(path_)->getInt("coin"), 40);
    // A damaged file is left where it is: moving it aside is the other copy's business.
    std::filesystem::resize_file(path_, 10);
    const std::string damaged = testsupport::readFile(path_);
    engine::Prefs::open(path_, true);
    EXPECT_EQ(testsupport::readFile(path_), damaged);
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(path_).parent_path()))
        EXPECT_EQ(entry.path().string().find(".damaged-"), std::string::npos) << entry.path();
}

// Whatever mode the file had, the game's own writes leave it readable by its owner alone. (A file named
// through a link is not written at all: NoSymbolicLinkIsFollowed.)
TEST_F(Prefs, FileIsMadePrivateWheneverItIsOpenedForWriting) {
    struct NoUmask {
        mode_t old = ::umask(0);
        ~NoUmask() { ::umask(old); }
    } noUmask;
    const auto modeOf = [](const std::string& file) {
        struct stat st {};
        return ::stat(file.c_str(), &st) == 0 ? st.st_mode & 07777 : 0u;
    };
    struct Case {
        const char* what;
        std::function<std::string()> stage; // returns the file whose mode counts
    };
    const Case cases[] = {
        {"an existing file readable by all",
         [&] {
             engine::Prefs::open(path_)->setInt("coin", 1);
             ::chmod(path_.c_str(), 0644);
             return path_;
         }},
        {"an existing log writable by all",
         [&] {
             {
                 Db db(path_);
                 db.exec(std::string(kSchema) + "; PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0");
             }
             writeBytes(path_ + "-wal", "");
             ::chmod(path_.c_str(), 0600);
             ::chmod((path_ + "-wal").c_str(), 0666);
             return path_ + "-wal";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        const std::string watched = c.stage();
        {
            auto prefs = engine::Prefs::open(path_);
            prefs->setInt("coin", 2);
            EXPECT_EQ(modeOf(watched), 0600u);
            EXPECT_EQ(modeOf(path_ + "-wal"), 0600u);
        }
        EXPECT_EQ(modeOf(watched), fs::exists(watched) ? 0600u : 0u);
        EXPECT_EQ(engine::Prefs::open(path_)->getInt("coin"), 2);
    }
}

mode_t modeOf(const std::string& file) {
    struct stat st {};
    return ::lstat(file.c_str(), &st) == 0 ? st.st_mode & 07777 : 0u;
}

// Another program's database given as the preferences file (a mistyped --prefs): it is moved aside as it
// was, never given our table, WAL mode or mode 0600, and the store starts empty in its place. A file
// with our table and others besides stays ours (OtherTablesInTheFileAreKept).
TEST_F(Prefs, AnotherProgramsDatabaseIsMovedAsideAsItWas) {
    std::string many = "CREATE TABLE t1(a)";
    for (int i = 2; i <= 8; ++i)
        many += "; CREATE TABLE t" + std::to_string(i) + "(a)";
    struct Case {
        const char* what;
        std::string sql;
        const char* named;
    };
    const Case cases[] = {
        {"tables of its own",
         "CREATE TABLE users(name TEXT, mail TEXT); INSERT INTO users VALUES('ace', 'a@b');"
         "CREATE TABLE posts(id INTEGER PRIMARY KEY, body TEXT)",
         "table 'users', table 'posts'"},
        {"in WAL mode, with a view",
         "PRAGMA journal_mode=WAL; CREATE TABLE t(a); CREATE VIEW v AS SELECT a FROM t",
         "table 't', view 'v'"},
        {"many tables", many, "table 't1', table 't2', table 't3', table 't4', table 't5' and 3 more"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& entry : fs::directory_iterator(dir_))
            fs::remove(entry.path());
        const std::string bytes = databaseFrom(dir_ + "/scratch.sqlite3", c.sql);
        fs::remove(dir_ + "/scratch.sqlite3");
        writeBytes(path_, bytes);
        ::chmod(path_.c_str(), 0644);
        engine::LogCapture log;
        {
            auto prefs = engine::Prefs::open(path_);
            EXPECT_EQ(prefs->path(), path_);
            EXPECT_FALSE(prefs->has("name"));
            prefs->setInt("fresh", 1);
        }
        const std::vector<std::string> moved = damagedFiles();
        ASSERT_FALSE(moved.empty());
        const std::string aside = dir_ + "/" + moved[0];
        EXPECT_TRUE(readBytes(aside) == bytes) << "the other program's file is exactly as it was";
        // Reading a file in WAL mode makes its log and index, which go with it.
        for (std::size_t i = 1; i < moved.size(); ++i)
            EXPECT_TRUE(moved[i] == moved[0] + "-wal" || moved[i] == moved[0] + "-shm") << moved[i];
        EXPECT_EQ(modeOf(aside), 0644u);
        ASSERT_EQ(log.warnings().size(), 1u);
        EXPECT_TRUE(log.contains("preferences file " + path_ + " is another program's SQLite database (" +
                                 c.named + "), not a preferences file; moved it to " + aside +
                                 " and starting with default settings"))
            << log.warnings()[0];
        engine::LogCapture reopenLog;
        EXPECT_EQ(engine::Prefs::open(path_)->getInt("fresh"), 1);
        EXPECT_TRUE(reopenLog.warnings().empty());
    }
}

// A path, log or index that is a symbolic link names some other file. SQLite would follow it: that
// file would be made private, moved aside as damaged or written over, and a second copy of the game
// would find no lock. No link is followed: the link and whatever it names stay as they were, the
// warning says why, and the store keeps its values in memory. The lock is the database file itself,
// so a link where an older version kept its lock file is never opened.
TEST_F(Prefs, NoSymbolicLinkIsFollowed) {
    const std::string elsewhere = dir_ + "/elsewhere";
    const std::string scratch = dir_ + "/scratch.sqlite3";
    const std::string ourFormat =
        databaseFrom(scratch, std::string(kSchema) + "; INSERT INTO prefs VALUES('coin', 5)");
    fs::remove(scratch);
    struct Case {
        const char* what;
        std::string link;   // points at elsewhere/target
        std::string target; // its bytes; "" for a link to nothing
        bool realFile;      // a preferences file of ours at path_ beside the link
        bool saves;
    };
    const Case cases[] = {
        {"the file links to another program's file", path_, "someone else's notes\n", false, false},
        {"the file links to a preferences file elsewhere", path_, ourFormat, false, false},
        {"the file links to nothing yet", path_, "", false, false},
        {"the log links elsewhere", path_ + "-wal", "someone else's notes\n", true, false},
        {"the index links elsewhere", path_ + "-shm", "someone else's notes\n", true, false},
        {"the rollback journal links elsewhere", path_ + "-journal", "someone else's notes\n", true, false},
        {"an older version's lock name links elsewhere", path_ + ".lock", "someone else's notes\n", true,
         true},
        {"an older version's lock name links to nothing", path_ + ".lock", "", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir_);
        fs::create_directories(elsewhere);
        const std::string target = elsewhere + "/target";
        if (!c.target.empty()) {
            writeBytes(target, c.target);
            ::chmod(target.c_str(), 0644);
        }
        if (c.realFile) writeBytes(path_, ourFormat);
        fs::create_symlink(target, c.link);
        engine::LogCapture log;
        {
            auto prefs = engine::Prefs::open(path_);
            EXPECT_EQ(prefs->path(), c.saves ? path_ : "");
            EXPECT_EQ(prefs->getInt("coin"), c.saves ? 5 : 0) << "nothing is read through a link either";
            prefs->setInt("coin", 9);
            EXPECT_EQ(prefs->getInt("coin"), 9);
        }
        if (c.saves) {
            EXPECT_TRUE(log.warnings().empty());
            EXPECT_EQ(engine::Prefs::open(path_)->getInt("coin"), 9);
        } else {
            EXPECT_EQ(log.warnings().size(), 1u);
            EXPECT_TRUE(log.contains("preferences file " + path_ + ": " + c.link + " is a symbolic link to " +
                                     target));
            EXPECT_TRUE(log.contains("settings are kept in memory only this run"));
        }
        EXPECT_TRUE(fs::is_symlink(c.link));
        EXPECT_EQ(fs::read_symlink(c.link), target);
        if (c.target.empty()) {
            EXPECT_FALSE(fs::exists(target)) << "nothing is made where a link points";
        } else {
            EXPECT_TRUE(readBytes(target) == c.target);
            EXPECT_EQ(modeOf(target), 0644u);
        }
        for (const auto& entry : fs::directory_iterator(elsewhere))
            EXPECT_EQ(entry.path(), target) << "nothing else appears beside the target";
        if (c.realFile && !c.saves) {
            EXPECT_TRUE(readBytes(path_) == ourFormat) << "the file beside a linked companion is left alone";
        }
        EXPECT_TRUE(damagedFiles().empty());
    }
}

// Two names of one file (a hard link) are one store: the copy that opens it second, by whichever name,
// is the second copy, and nothing the first saves is written over by the other. They used to lock a
// name beside each, both saved, each through a log of its own.
TEST_F(Prefs, TwoNamesOfOneFileAreOneStore) {
    engine::Prefs::open(path_)->setInt("coin", 40);
    const std::string otherName = dir_ + "/other-name.sqlite3";
    fs::create_hard_link(path_, otherName);
    auto first = engine::Prefs::open(path_);
    engine::LogCapture log;
    {
        auto second = engine::Prefs::open(otherName);
        ASSERT_EQ(log.warnings().size(), 1u);
        EXPECT_TRUE(log.contains("preferences file " + otherName + " is in use by another copy of the game"))
            << log.warnings()[0];
        EXPECT_EQ(second->path(), "");
        EXPECT_EQ(second->getInt("coin"), 40) << "it plays with what was saved";
        second->setInt("coin", 999);
        second->setInt("level", 9);
    }
    first->setInt("coin", 43);
    first->setInt("highestScore", 12);
    first.reset();
    for (const std::string& name : {path_, otherName}) {
        SCOPED_TRACE(name);
        auto reopened = engine::Prefs::open(name);
        EXPECT_EQ(reopened->getInt("coin"), 43);
        EXPECT_EQ(reopened->getInt("highestScore"), 12);
        EXPECT_FALSE(reopened->has("level"));
    }
    EXPECT_FALSE(fs::exists(otherName + "-wal")) << "no second log beside the other name";
}

// An endless run can last hours in one scene, with a write for every smash and no scene load to fold
// the log back at. The store asks for that itself once the log grows long, and the log then starts
// over, cut back to a megabyte; it used to grow by a page (4 KiB) with every write until the run ended.
TEST_F(Prefs, LogStaysSmallThroughALongRunWithoutCheckpoints) {
    auto prefs = engine::Prefs::open(path_);
    const std::string log = path_ + "-wal";
    // Bursts of smashes, far faster than play brings them, then a player's pace until the log is cut.
    for (int coin = 1; coin <= 4000; ++coin) {
        prefs->setInt("coin", coin);
        if (coin % 20 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::uintmax_t size = fs::file_size(log);
    for (int wait = 0; wait < 1000 && size > 1024 * 1024; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        prefs->setInt("coin", prefs->getInt("coin") + 3);
        size = fs::file_size(log);
    }
    EXPECT_LE(size, 1024u * 1024u) << "the log after 4,000 writes and no checkpoint() call";
    prefs.reset();
    EXPECT_EQ(engine::Prefs::open(path_)->getInt("coin") % 3, 4000 % 3);
}

// What the menu's notice asks: is what the game stores kept for the next launch? Not for a second copy
// (found by the lock, or told by the host: a second browser tab), nor for a store kept in memory
// because its file cannot be used. A store asked to live in memory loses nothing it was meant to keep,
// and a copy in memory (the attract mode's) answers as the store it stands in for.
TEST_F(Prefs, SavesChangesSaysWhetherTheGameIsSaving) {
    engine::Prefs::open(path_)->setInt("coin", 40);
    writeBytes(dir_ + "/file", "x");
    fs::create_symlink(path_, dir_ + "/link.sqlite3");
    struct Case {
        const char* what;
        std::function<std::unique_ptr<engine::Prefs>()> open;
        bool saves;
        int coin; // as read back
    };
    std::unique_ptr<engine::Prefs> holder;
    const Case cases[] = {
        {"its own file", [&] { return engine::Prefs::open(path_); }, true, 40},
        {"asked to live in memory", [] { return engine::Prefs::open(""); }, true, 0},
        {"\":memory:\"", [] { return engine::Prefs::open(":memory:"); }, true, 0},
        {"a copy of a store that saves", [&] { return engine::Prefs::open(path_)->copyInMemory(); }, true,
         40},
        {"another copy holds the file",
         [&] {
             holder = engine::Prefs::open(path_);
             return engine::Prefs::open(path_);
         },
         false, 40},
        {"the host knows another copy runs", [&] { return engine::Prefs::open(path_, true); }, false, 40},
        {"a copy of a second copy", [&] { return engine::Prefs::open(path_, true)->copyInMemory(); }, false,
         40},
        {"a link", [&] { return engine::Prefs::open(dir_ + "/link.sqlite3"); }, false, 0},
        {"a folder that cannot be made", [&] { return engine::Prefs::open(dir_ + "/file/prefs.sqlite3"); },
         false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine::LogCapture log;
        auto prefs = c.open();
        EXPECT_EQ(prefs->savesChanges(), c.saves);
        EXPECT_EQ(prefs->getInt("coin"), c.coin);
        prefs->setInt("coin", 77);
        prefs.reset();
        holder.reset();
        engine::Prefs::open(path_)->setInt("coin", 40);
    }
    // Told that another copy runs, a store takes no lock: the copy that holds the file saves on.
    auto told = engine::Prefs::open(path_, true);
    auto first = engine::Prefs::open(path_);
    EXPECT_TRUE(first->savesChanges());
    first->setInt("coin", 41);
    told->setInt("coin", 999);
    EXPECT_EQ(Db(path_).one("SELECT value FROM prefs WHERE key='coin'"), "41");
}

// A batch is one commit: until it ends no other program sees any of its values, and then all of them;
// reads inside see each at once; the observer hears of them once they are on disk. A batch whose
// commit fails leaves none on disk and is saved whole later.
TEST_F(Prefs, BatchCommitsAllItsValuesOrNone) {
    auto prefs = engine::Prefs::open(path_);
    prefs->setInt("coin", 5000);
    std::vector<std::string> heard;
    prefs->setWriteObserver([&](std::string_view key, std::string_view value) {
        heard.push_back(std::string(key) + "=" + std::string(value));
    });
    Db other(path_);
    const auto onDisk = [&] {
        return other.one("SELECT group_concat(key || '=' || value) FROM (SELECT * FROM prefs ORDER BY key)");
    };
    const std::uint64_t before = prefs->changes();
    prefs->batch([&] {
        prefs->setInt("HelicopterIsBought", 1);
        prefs->setInt("coin", prefs->getInt("coin") - 500);
        EXPECT_EQ(prefs->getInt("coin"), 4500) << "a read inside sees the write at once";
        prefs->batch([&] { prefs->setString("selectedVehicle", "Helicopter"); });
        EXPECT_TRUE(heard.empty()) << "an inner batch joins the outer one";
        EXPECT_EQ(onDisk(), "coin=5000");
    });
    EXPECT_EQ(onDisk(), "HelicopterIsBought=1,coin=4500,selectedVehicle=Helicopter");
    EXPECT_EQ(heard,
              (std::vector<std::string>{"HelicopterIsBought=1", "coin=4500", "selectedVehicle=Helicopter"}));
    EXPECT_EQ(prefs->changes(), before + 3);

    // A throw inside still commits what the store already holds.
    EXPECT_THROW(prefs->batch([&] {
        prefs->setInt("level", 2);
        throw std::runtime_error("mid-batch");
    }),
                 std::runtime_error);
    EXPECT_EQ(other.one("SELECT value FROM prefs WHERE key='level'"), "2");

    heard.clear();
    {
        // Another writer holds the file: the commit fails whole.
        Db locker(path_);
        sqlite3_busy_timeout(locker.raw(), 0);
        ASSERT_EQ(locker.exec("BEGIN EXCLUSIVE"), "");
        engine::LogCapture log;
        prefs->batch([&] {
            prefs->setInt("JetIsBought", 1);
            prefs->setInt("coin", prefs->getInt("coin") - 1000);
        });
        EXPECT_TRUE(log.contains("cannot save 'JetIsBought', 'coin' to preferences file " + path_))
            << (log.warnings().empty() ? "" : log.warnings()[0]);
        EXPECT_EQ(prefs->getInt("coin"), 3500);
        ASSERT_EQ(locker.exec("ROLLBACK"), "");
    }
    EXPECT_EQ(onDisk(), "HelicopterIsBought=1,coin=4500,level=2,selectedVehicle=Helicopter");
    EXPECT_TRUE(heard.empty());
    prefs->checkpoint();
    EXPECT_EQ(onDisk(), "HelicopterIsBought=1,JetIsBought=1,coin=3500,level=2,selectedVehicle=Helicopter");
    EXPECT_EQ(heard.size(), 2u);
}

/// Sets or clears environment variables for one test and puts them back afterwards.
class EnvGuard {
public:
    EnvGuard() {
        // Values are copied into strings because the pointer from getenv may not outlive a later
        // setenv. A variable that is not set gets no entry, which tells the destructor to clear it
        // again.
        for (const char* name : kNames)
            if (const char* v = std::getenv(name)) saved_[name] = v;
    }
    ~EnvGuard() {
        for (const char* name : kNames) {
            if (auto it = saved_.find(name); it != saved_.end())
                ::setenv(name, it->second.c_str(), 1);
            else
                ::unsetenv(name);
        }
    }
    // No value and an empty value are different states: the first removes the variable, the second
    // sets it to an empty text. The path test needs both.
    void set(const char* name, const std::optional<std::string>& value) {
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }

    // Only these names are saved and restored. A variable changed through set but not listed here
    // would keep its new value after the test.
    static constexpr const char* kNames[] = {"TOWSMASH_PREFS", "XDG_DATA_HOME", "HOME"};

private:
    std::map<std::string, std::string> saved_;
};

TEST(PrefsPath, DefaultPathFollowsTheEnvironment) {
    struct Case {
        std::optional<std::string> prefs, xdg;
        std::string expected;
    };
    // TOWSMASH_PREFS wins and is used as the complete path. Next comes XDG_DATA_HOME, but only as
    // an absolute path, so "relative" falls through to the folder under HOME. An empty value of
    // either counts as unset.
    const Case cases[] = {
        {"/p/prefs.db", "/xdg", "/p/prefs.db"},
        {"", "/xdg", "/xdg/towsmash/prefs.sqlite3"},
        {std::nullopt, "/xdg", "/xdg/towsmash/prefs.sqlite3"},
        {std::nullopt, "relative", "/home/ace/.local/share/towsmash/prefs.sqlite3"},
        {std::nullopt, "", "/home/ace/.local/share/towsmash/prefs.sqlite3"},
        {std::nullopt, std::nullopt, "/home/ace/.local/share/towsmash/prefs.sqlite3"},
    };
    // Must be made before the first change, since it records the values found at that moment.
    EnvGuard env;
    env.set("HOME", "/home/ace");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        env.set("TOWSMASH_PREFS", c.prefs);
        env.set("XDG_DATA_HOME", c.xdg);
        EXPECT_EQ(engine::Prefs::defaultPath(), c.expected);
    }
}

} // namespace
