#include "engine/prefs/Prefs.h"
#include "support/Db.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Whether the real program keeps the player's progress, and says so where the player looks when it
// cannot.

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const json* find(const json& dump, const std::string& path) {
    for (const auto& o : dump["objects"])
        if (o["path"] == path) return &o;
    return nullptr;
}

/// Whether the menu's notice is on the screen, and its text.
struct Notice {
    bool shown = false;
    std::string text;
};

Notice noticeIn(const json& dump) {
    Notice n;
    const json* o = find(dump, "/Canvas/SavingNotice");
    n.shown = o && (*o)["activeInHierarchy"].get<bool>();
    if (const json* label = find(dump, "/Canvas/SavingNotice/Text"))
        for (const auto& c : (*label)["components"])
            if (c["type"] == "Text") n.text = c["fields"]["text"];
    return n;
}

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
    // Which write is the first past the limit depends on when the checkpoint thread last folded the log
    // back: a coin, or a power-up's flag.
    EXPECT_NE(run.said.find("' to preferences file " + prefs + " ("), std::string::npos) << run.said;
    EXPECT_NE(run.said.find("cannot save '"), std::string::npos) << run.said;
    EXPECT_NE(run.said.find("changes are kept in memory and saving is retried later"), std::string::npos)
        << run.said;
    testsupport::Db db(prefs);
    EXPECT_EQ(db.one("PRAGMA integrity_check"), "ok");
    EXPECT_GT(std::stoi(db.one("SELECT value FROM prefs WHERE key='coin'")), 0) << "what fitted was saved";
}

// A copy of the game that saves nothing says so in the menu, small and for as long as the menu is open:
// a second copy on a file another copy holds, or a preferences path it cannot use. Purchases there look
// as usual and are gone at the next launch; only the error stream used to say why. A copy that saves,
// or one asked to keep its preferences in memory, shows nothing. The attract mode's run plays on a copy
// in memory, and its menu says what the player's own menu says.
TEST(Saving, ACopyThatSavesNothingSaysSoInTheMenu) {
    struct Case {
        const char* what;
        std::function<std::string(const testsupport::TempDir&)> prefs; // the --prefs argument
        bool anotherCopy;
        bool shown;
    };
    const auto file = [](const testsupport::TempDir& d) { return (d.path() / "prefs.sqlite3").string(); };
    const Case cases[] = {
        {"its own file", file, false, false},
        {"a file another copy holds", file, true, true},
        {"a link to the file",
         [&](const testsupport::TempDir& d) {
             engine::Prefs::open(file(d))->setInt("coin", 300);
             fs::create_symlink(file(d), d.path() / "link.sqlite3");
             return (d.path() / "link.sqlite3").string();
         },
         false, true},
        {"preferences in memory", [](const testsupport::TempDir&) { return std::string(); }, false, false},
    };
    // The menu as it opens, then as the attract mode opens it again on its copy after 30 seconds alone.
    const int opened = 10, attract = 30 * 60 + 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempDir dir;
        const std::string prefs = c.prefs(dir);
        std::unique_ptr<engine::Prefs> first;
        if (c.anotherCopy) {
            first = engine::Prefs::open(prefs);
            first->setInt("coin", 1200);
        }
        std::string script;
        for (int frame : {opened, attract})
            script += std::to_string(frame) + " dump " +
                      (dir.path() / (std::to_string(frame) + ".json")).string() + "\n";
        testing::internal::CaptureStderr();
        const int code =
            testsupport::runGame({"--headless", "--seed", "1", "--frames", std::to_string(attract), "--prefs",
                                  prefs, "--script", dir.write("s.txt", script).string()});
        const std::string said = testing::internal::GetCapturedStderr();
        ASSERT_EQ(code, 0) << said;
        for (int frame : {opened, attract}) {
            SCOPED_TRACE(frame);
            const json dump =
                json::parse(testsupport::readFile(dir.path() / (std::to_string(frame) + ".json")));
            ASSERT_EQ(dump["scene"]["name"], "Main Menu");
            EXPECT_EQ(find(dump, "/AttractBanner") != nullptr, frame == attract);
            const Notice notice = noticeIn(dump);
            EXPECT_EQ(notice.shown, c.shown);
            EXPECT_EQ(notice.text, "Progress is not saved in this copy");
        }
        if (first) {
            EXPECT_EQ(first->getInt("coin"), 1200);
            EXPECT_EQ(testsupport::Db(prefs).one("SELECT value FROM prefs WHERE key='coin'"), "1200");
        }
    }
}
