#include "engine/prefs/Prefs.h"
#include "support/Db.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Whether the real program keeps the player's progress, and says so where the player looks when it
// cannot.

namespace {

namespace fs = std::filesystem;

/// What a run of the program in a child process ended with, and what it said.
struct ChildRun {
    int status = 0;
    std::string said;
};

/// Runs the real program in a child whose files cannot grow past `limit` bytes, with the signal a
/// file-size limit sends at its default (it kills), as a shell's `ulimit -f` leaves it.
ChildRun runUnderFileSizeLimit(rlim_t limit, const std::vector<std::string>& args) {
    int fds[2];
    if (::pipe(fds) != 0) return {-1, "<no pipe>"};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        ::dup2(fds[1], 2);
        std::signal(SIGXFSZ, SIG_DFL);
        const rlimit small{limit, limit};
        if (::setrlimit(RLIMIT_FSIZE, &small) != 0) ::_exit(120);
        ::_exit(testsupport::runGame(args));
    }
    ::close(fds[1]);
    std::string said;
    char buf[4096];
    for (ssize_t got; (got = ::read(fds[0], buf, sizeof buf)) > 0;)
        said.append(buf, static_cast<std::size_t>(got));
    ::close(fds[0]);
    ChildRun run;
    ::waitpid(child, &run.status, 0);
    run.said = said;
    return run;
}

} // namespace

// Under a file-size limit (ulimit -f) the first write past it killed the game with SIGXFSZ: exit 153,
// no message, no dump. The write fails instead and the game treats it as a full disk: it plays on,
// says once that it cannot save and why, keeps the values in memory and ends as usual. The file it
// leaves is sound and holds what fitted.
TEST(Saving, AFileSizeLimitIsAFullDiskNotAKill) {
    testsupport::TempDir dir;
    const std::string prefs = (dir.path() / "prefs.sqlite3").string();
    engine::Prefs::open(prefs)->setInt("coin", 0);
    const ChildRun run =
        runUnderFileSizeLimit(48 * 1024, {"--headless", "--autoplay", "--scene", "Level Main", "--seed", "1",
                                          "--frames", "3000", "--prefs", prefs});
    ASSERT_TRUE(WIFEXITED(run.status))
        << (WIFSIGNALED(run.status) ? "killed by signal " : "status ")
        << (WIFSIGNALED(run.status) ? WTERMSIG(run.status) : run.status) << "\n"
        << run.said;
    EXPECT_EQ(WEXITSTATUS(run.status), 0) << run.said;
    EXPECT_NE(run.said.find("files may not grow past 49152 bytes here, the file-size limit set by ulimit -f"),
              std::string::npos)
        << run.said;
    EXPECT_NE(run.said.find("cannot save 'coin' to preferences file " + prefs + " ("), std::string::npos)
        << run.said;
    EXPECT_NE(run.said.find("changes are kept in memory and saving is retried later"), std::string::npos)
        << run.said;
    testsupport::Db db(prefs);
    EXPECT_EQ(db.one("PRAGMA integrity_check"), "ok");
    EXPECT_GT(std::stoi(db.one("SELECT value FROM prefs WHERE key='coin'")), 0) << "what fitted was saved";
}
