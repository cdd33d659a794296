#include "support/Db.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// The whole game, not just the preference store, killed while it plays: whatever it said was saved
// must be in the file afterwards. tests/engine/prefs/PrefsTest.cpp kills a bare writer many more times a
// second; this one kills the real program with its frame loop, scene loads and every writer in it.

namespace fs = std::filesystem;

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

/// Kills of the game. Under the sanitizers every start costs about five times as much, so fewer runs
/// keep the suite short; the full count runs in the optimised build.
constexpr int kRuns = kSanitized ? 60 : 200;
/// Every so many runs the game starts on no file at all, so a kill can also hit it being made.
constexpr int kFreshEvery = 10;

void removeStore(const fs::path& prefs) {
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        fs::remove(prefs.string() + suffix);
}

/// A game in a child process, run with `args`, its output in `log`, reporting each committed write on a
/// pipe: its reading end goes to `acks`. The child's id, or -1.
pid_t startGame(std::vector<std::string> args, const fs::path& log, int& acks) {
    int fds[2];
    if (::pipe(fds) != 0) return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(out, 1);
        ::dup2(out, 2);
        args.insert(args.end(), {"--print-acknowledged-writes", "/dev/fd/" + std::to_string(fds[1])});
        testsupport::runGame(args);
        ::_exit(0);
    }
    ::close(fds[1]);
    acks = fds[0];
    return child;
}

} // namespace

// Hundreds of times: the game plays by itself on one preference file (now and then a fresh one) and is
// killed with SIGKILL after a random number of acknowledged writes and a random moment more, so at a
// random frame: mid-write, mid-frame, mid-load. Afterwards the file passes SQLite's integrity check and
// holds every write the game acknowledged; only the one write after the last acknowledged one may be
// there or not.
TEST(Kill, GameKilledAtRandomFramesLosesNoAcknowledgedWrite) {
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    testsupport::TempDir dir;
    const fs::path prefs = dir.path() / "prefs.sqlite3";
    const fs::path childLog = dir.path() / "stderr.txt";
    // What the file must hold: the store as last read back, with every acknowledged write since on top.
    std::map<std::string, std::string> expected;
    int acknowledged = 0, inFlightLanded = 0;

    for (int run = 0; run < kRuns; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        if (run % kFreshEvery == 0) {
            removeStore(prefs);
            expected.clear();
        }
        const int waitForAcks = static_cast<int>(random() % 9);
        const auto then = std::chrono::microseconds(random() % 10000);
        const std::string gameSeed = std::to_string(random());

        int acks = -1;
        const pid_t child = startGame(
            {"--headless", "--autoplay", "--seed", gameSeed, "--prefs", prefs.string()}, childLog, acks);
        ASSERT_GE(child, 0);
        std::string received;
        char buf[4096];
        ssize_t got = 0;
        auto lines = [&] { return std::count(received.begin(), received.end(), '\n'); };
        while (lines() < waitForAcks && (got = ::read(acks, buf, sizeof buf)) > 0)
            received.append(buf, static_cast<std::size_t>(got));
        std::this_thread::sleep_for(then);
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        while ((got = ::read(acks, buf, sizeof buf)) > 0)
            received.append(buf, static_cast<std::size_t>(got));
        ::close(acks);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "the game ended by itself before the kill:\n"
            << testsupport::readFile(childLog);

        for (const auto& [key, value] : testsupport::parseAcknowledgedWrites(received)) {
            expected[key] = value;
            ++acknowledged;
        }
        if (!fs::exists(prefs)) {
            ASSERT_TRUE(expected.empty()) << "writes were acknowledged but there is no file";
            continue;
        }
        std::vector<std::pair<std::string, std::string>> rows;
        {
            testsupport::Db db(prefs.string());
            ASSERT_EQ(db.one("PRAGMA integrity_check"), "ok");
            ASSERT_TRUE(db.pairs("SELECT key, CAST(value AS TEXT) FROM prefs", rows) || expected.empty())
                << "acknowledged writes but no preferences table";
        }
        std::map<std::string, std::string> stored(rows.begin(), rows.end());
        // One difference may be the write in flight at the kill, committed before it was acknowledged.
        // Keys are never removed, so an acknowledged key that is gone is always a loss.
        std::string differences;
        int differing = 0;
        for (const auto& [key, value] : expected) {
            auto it = stored.find(key);
            if (it == stored.end()) {
                ADD_FAILURE() << "'" << key << "' = '" << value << "' was acknowledged and is gone";
            } else if (it->second != value) {
                ++differing;
                differences += " '" + key + "': acknowledged '" + value + "', stored '" + it->second + "';";
            }
        }
        for (const auto& [key, value] : stored)
            if (!expected.count(key)) {
                ++differing;
                differences += " '" + key + "' = '" + value + "' was never acknowledged;";
            }
        EXPECT_LE(differing, 1) << "more than the write in flight differs:" << differences;
        inFlightLanded += differing;
        ASSERT_FALSE(HasFailure()) << "the game said:\n" << testsupport::readFile(childLog);
        expected = std::move(stored);

        for (const auto& entry : fs::directory_iterator(dir.path()))
            ASSERT_EQ(entry.path().filename().string().find(".damaged"), std::string::npos)
                << "the store was thrown away as damaged";
    }
    RecordProperty("acknowledged", acknowledged);
    RecordProperty("inFlightLanded", inFlightLanded);
    EXPECT_GT(acknowledged, kRuns) << "the game wrote too little for the kills to mean much";
}

namespace {

/// A fresh preferences file with these values, as another program would write them.
void writeStore(const fs::path& prefs, const std::vector<std::pair<std::string, int>>& values) {
    removeStore(prefs);
    testsupport::Db db(prefs.string());
    db.exec("CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, value NOT NULL)");
    for (const auto& [key, value] : values)
        db.exec("INSERT INTO prefs VALUES('" + key + "', " + std::to_string(value) + ")");
}

} // namespace

// A purchase writes what it bought and what it cost; they used to be two commits, and a kill (or a power
// cut) between them gave a vehicle away, or took 100 coins for a ball size never given. The game is
// killed the moment the first of them is acknowledged, which is that gap, and at random moments about
// the purchase, over and over: each time the file holds both writes or neither.
TEST(Kill, APurchaseKilledAtAnyMomentLeavesBothOfItsWritesOrNeither) {
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    testsupport::TempDir dir;
    const fs::path prefs = dir.path() / "prefs.sqlite3";
    const fs::path childLog = dir.path() / "stderr.txt";
    struct Case {
        const char* what;
        std::string script;
        std::vector<std::pair<std::string, int>> before;
        /// The file's values of the purchase's keys before it and after it, as "key=value" lines.
        std::string neither, both;
    };
    const Case cases[] = {
        {"a vehicle",
         "60 tap 446 377\n100 click HelicopterBuyButton\n",
         {{"startMoneyGiven", 1}, {"coin", 5000}},
         "HelicopterIsBought=<none>\ncoin=5000\n",
         "HelicopterIsBought=1\ncoin=4500\n"},
        {"a ball-size step",
         "100 click CircleBuyButton\n",
         {{"startMoneyGiven", 1}, {"coin", 5000}, {"circleSize", 10}},
         "circleSize=10\ncoin=5000\n",
         "circleSize=20\ncoin=4900\n"},
    };
    const int runs = kSanitized ? 8 : 24;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const testsupport::TempDir scratch;
        const fs::path script = scratch.write("buy.txt", c.script);
        std::vector<std::string> keys;
        for (std::size_t at = 0, end; (end = c.both.find('=', at)) != std::string::npos;
             at = c.both.find('\n', end) + 1)
            keys.push_back(c.both.substr(at, end - at));
        int both = 0, neither = 0;
        for (int run = 0; run < runs; ++run) {
            SCOPED_TRACE("run " + std::to_string(run));
            writeStore(prefs, c.before);
            // Every other run: the moment the purchase's first write is acknowledged. The others: a random
            // moment from the menu's start, before, during or after the purchase.
            const bool atTheGap = run % 2 == 0;
            const auto then = std::chrono::microseconds(random() % 1500);

            int acks = -1;
            const pid_t child = startGame(
                {"--headless", "--frames", "400", "--prefs", prefs.string(), "--script", script.string()},
                childLog, acks);
            ASSERT_GE(child, 0);
            // The reading spins, so the kill follows an acknowledgement within microseconds.
            ::fcntl(acks, F_SETFL, O_NONBLOCK);
            std::string received;
            char buf[4096];
            const auto waiting = [&](const std::vector<std::string>& prefixes) {
                for (;;) {
                    const ssize_t got = ::read(acks, buf, sizeof buf);
                    if (got == 0) return false;
                    if (got > 0) received.append(buf, static_cast<std::size_t>(got));
                    for (const std::string& p : prefixes)
                        if (received.find("\n" + p + "=") != std::string::npos ||
                            received.rfind(p + "=", 0) == 0)
                            return true;
                }
            };
            const bool reached = atTheGap ? waiting(keys) : waiting({"SoundEnabled"});
            if (!atTheGap) std::this_thread::sleep_for(then);
            ::kill(child, SIGKILL);
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            ::close(acks);
            ASSERT_TRUE(reached) << "the game ended before the moment of the kill:\n"
                                 << testsupport::readFile(childLog);

            std::string found;
            {
                testsupport::Db db(prefs.string());
                ASSERT_EQ(db.one("PRAGMA integrity_check"), "ok");
                for (const std::string& key : keys)
                    found += key + "=" + db.one("SELECT value FROM prefs WHERE key='" + key + "'") + "\n";
            }
            if (found == c.both)
                ++both;
            else if (found == c.neither)
                ++neither;
            else
                ADD_FAILURE() << "killed "
                              << (atTheGap ? "as the purchase was acknowledged" : "at a random moment")
                              << ", the file holds half a purchase:\n"
                              << found;
            if (atTheGap) {
                EXPECT_EQ(found, c.both) << "the purchase was acknowledged";
            }
        }
        RecordProperty(std::string(c.what) + " both", both);
        RecordProperty(std::string(c.what) + " neither", neither);
    }
}
