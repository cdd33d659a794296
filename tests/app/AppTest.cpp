#include "engine/core/Log.h"
#include "engine/prefs/Prefs.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using testsupport::runGame;
using testsupport::TempDir;
namespace fs = std::filesystem;

namespace {

std::string engineFixtures() {
    return (testsupport::fixtures() / "engine").string();
}

/// Runs the program and captures what it printed on stderr.
int runCapturingErrors(std::vector<std::string> args, std::string& err) {
    // Only one capture of stderr can be active at a time in GoogleTest, so calls of this helper
    // must not be nested.
    testing::internal::CaptureStderr();
    int code = runGame(std::move(args));
    err = testing::internal::GetCapturedStderr();
    return code;
}

} // namespace

TEST(App, HeadlessRunWritesTheDocumentedDump) {
    TempDir dir;
    std::string dump = (dir.path() / "out.json").string();
    ASSERT_EQ(runGame({"--headless", "--assets", engineFixtures(), "--scene", "Lifecycle", "--frames", "10",
                       "--prefs", (dir.path() / "p.sqlite3").string(), "--dump", dump}),
              0);
    auto doc = nlohmann::json::parse(testsupport::readFile(dump));
    EXPECT_EQ(doc["frame"], 10);
    EXPECT_EQ(doc["scene"]["name"], "Lifecycle");
    EXPECT_EQ(doc["scene"]["buildIndex"], 0);
    EXPECT_EQ(doc["timeScale"], 1.0);
    // Game time advances by a fixed sixtieth of a second per frame here, so ten frames give about
    // 0.1667 however long the run really takes.
    EXPECT_NEAR(doc["time"].get<double>(), 10.0 / 60.0, 1e-4);
    // Objects are looked up by path, so the test does not depend on their order in the dump. The
    // assertion after the loop guards the dereferences that follow.
    const nlohmann::json* b = nullptr;
    for (const auto& o : doc["objects"])
        if (o["path"] == "/B") b = &o;
    ASSERT_NE(b, nullptr);
    EXPECT_EQ((*b)["tag"], "Shared");
    EXPECT_EQ((*b)["components"][0]["type"], "Probe");
    EXPECT_EQ((*b)["components"][0]["fields"]["partner"], "/A/A1") << "references are dumped as paths";
    EXPECT_TRUE(doc.contains("counters"));
    EXPECT_TRUE(doc["sounds"].is_array());
}

TEST(App, ScriptCommandsRunAtTheirFramesAndQuitEndsTheRun) {
    TempDir dir;
    // No --frames is given, so the quit command is what ends this run. The first line checks that
    // comments are skipped.
    auto script =
        dir.write("s.txt", "# comment\n3 dump " + (dir.path() / "at3.json").string() + "\n5 quit\n");
    ASSERT_EQ(runGame({"--headless", "--assets", engineFixtures(), "--scene", "Lifecycle", "--script",
                       script.string(), "--prefs", "", "--dump", (dir.path() / "end.json").string()}),
              0);
    // Commands of frame 3 run before frame 3: two frames have passed.
    EXPECT_EQ(nlohmann::json::parse(testsupport::readFile(dir.path() / "at3.json"))["frame"], 2);
    // Quit at frame 5 takes effect before that frame runs, which leaves four complete frames.
    EXPECT_EQ(nlohmann::json::parse(testsupport::readFile(dir.path() / "end.json"))["frame"], 4);
}

TEST(App, BadArgumentsAndScriptsExitWithTwoNamingTheLine) {
    TempDir dir;
    struct Case {
        std::string script;
        std::string expected;
    };
    const Case cases[] = {
        {"1 down 10\n", "s.txt:1: expected down X Y"},
        {"\n0 up\n", "s.txt:2: the line must start with a frame number"},
        {"4 fly 1 2\n", "s.txt:1: unknown command 'fly'"},
        {"2 joystick 2 0\n", "joystick values lie in [-1, 1]"},
        {"2 key Left sideways\n", "expected key NAME down|up"},
        {"2 touch 1 down 5\n", "expected touch FINGER down|move X Y, or touch FINGER up"},
        {"2 touch one up\n", "expected a finger number"},
        {"2 click /Nowhere\n", "s.txt:1: no active object '/Nowhere' to click"},
    };
    for (const Case& c : cases) {
        auto script = dir.write("s.txt", c.script);
        std::string err;
        EXPECT_EQ(runCapturingErrors({"--headless", "--assets", engineFixtures(), "--scene", "Lifecycle",
                                      "--prefs", "", "--frames", "5", "--script", script.string()},
                                     err),
                  2)
            << c.script;
        EXPECT_NE(err.find(c.expected), std::string::npos) << err;
    }
    std::string err;
    EXPECT_EQ(runCapturingErrors({"--headless", "--frames", "-3"}, err), 2);
    EXPECT_EQ(runCapturingErrors({"--headless", "--size", "wide"}, err), 2);
    EXPECT_NE(err.find("--size"), std::string::npos);
    // Too large for an int: it used to wrap round to 540x960.
    EXPECT_EQ(runCapturingErrors({"--headless", "--size", "4294967836x960"}, err), 2);
    EXPECT_NE(err.find("--size"), std::string::npos);
    // A folder used to read as an empty script.
    EXPECT_EQ(runCapturingErrors({"--headless", "--assets", engineFixtures(), "--scene", "Lifecycle",
                                  "--prefs", "", "--frames", "5", "--script", dir.path().string()},
                                 err),
              2);
    EXPECT_NE(err.find(dir.path().string() + ": is a folder, not a script"), std::string::npos) << err;
}

TEST(App, BadSceneDataExitsWithThreeNamingFileAndProblem) {
    struct Case {
        std::string file;
        std::string text;
        std::string expected;
    };
    const Case cases[] = {
        {"scenes/Bad.json", "{\"format\": 1,\n \"objects\": [ {\"name\": \"x\",, } ]}",
         "Bad.json: malformed JSON at line 2"},
        {"scenes/Bad.json", R"({"format": 1, "objects": [{"components": [{"type": "NoSuchThing"}]}]})",
         "/objects/0/components/0: unknown component type 'NoSuchThing'"},
        {"scenes/Bad.json", R"({"format": 1, "objects": [{"components": [{"type": "Probe", "colour": 3}]}]})",
         "/objects/0/components/0/colour: unknown field 'colour' on Probe"},
        {"scenes/Bad.json",
         R"({"format": 1, "objects": [{"components": [{"type": "Probe", "counter": "many"}]}]})",
         "/objects/0/components/0/counter: expected a whole number"},
        {"scenes/Bad.json", R"({"format": 1, "objects": [{"template": "things/Missing"}]})",
         "template 'things/Missing' not found"},
        {"scenes/Bad.json", R"({"format": 1, "objects": [{"template": "../secrets/key"}]})",
         "template '../secrets/key' not found"},
        {"scenes/Bad.json",
         R"({"format": 1, "objects": [{"components": [{"type": "Probe", "partner": "/Ghost"}]}]})",
         "no object at path '/Ghost'"},
        {"scenes/Bad.json", R"({"format": 9, "objects": []})", "format 9 is not readable by this build"},
    };
    for (const Case& c : cases) {
        // A fresh folder per case, which also serves as the assets folder, so no case can see
        // another's files.
        TempDir dir;
        dir.write(c.file, c.text);
        // A real file for the case that names '../secrets/key'. It makes sure the answer "not
        // found" is not simply owed to an empty folder.
        dir.write("secrets/key.json", R"({"format": 1, "object": {}})");
        std::string err;
        EXPECT_EQ(runCapturingErrors({"--headless", "--assets", (dir.path()).string(), "--scene", "Bad",
                                      "--prefs", "", "--frames", "1"},
                                     err),
                  3)
            << c.text;
        EXPECT_NE(err.find(c.expected), std::string::npos) << "wanted: " << c.expected << "\ngot: " << err;
    }
}

TEST(App, UnknownSceneIsBadData) {
    std::string err;
    EXPECT_EQ(runCapturingErrors(
                  {"--headless", "--assets", engineFixtures(), "--scene", "Nope", "--prefs", ""}, err),
              3);
    EXPECT_NE(err.find("scenes/Nope.json: no such scene"), std::string::npos) << err;
    // A --scene value made of digits is taken as a build index rather than a name, so it gets a
    // different message from the case above.
    EXPECT_EQ(
        runCapturingErrors({"--headless", "--assets", engineFixtures(), "--scene", "7", "--prefs", ""}, err),
        3);
    EXPECT_NE(err.find("no scene with build index 7"), std::string::npos) << err;
}

namespace {

/// How a run of the program in a child process ended, and what it printed.
struct ChildRun {
    // The raw value from waitpid, not an exit code. It has to be read through the W macros,
    // because a child killed by a signal has no exit code.
    int status = 0;
    std::string output;
    // False for a child killed by a signal, and also for the -1 stored when no pipe could be made.
    bool exitedWith(int code) const { return WIFEXITED(status) && WEXITSTATUS(status) == code; }
};

/// Runs the real program in a child process. `limit` caps the size of every file it writes (a full
/// disk: writes beyond fail, SIGXFSZ ignored); `meanwhile` runs in this process with the child's id
/// and the read end of the pipe that --print-acknowledged-writes can be pointed at (/dev/fd/3).
ChildRun runInChild(const std::vector<std::string>& args, const std::function<void(pid_t, int)>& meanwhile,
                    rlim_t limit = RLIM_INFINITY) {
    // Holds the child's log and is removed on return, so the log is read into the result before
    // that.
    TempDir out;
    const auto log = out.path() / "output.txt";
    int fds[2];
    if (::pipe(fds) != 0) return {-1, "no pipe"};
    // The child leaves through _exit, so it neither returns into the test runner nor runs the exit
    // handlers it inherited. The parent closes its copy of the pipe's write end; otherwise the
    // reads below would never see the end of the stream.
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        // Both output streams go to a file rather than a second pipe, so the child cannot block on
        // a full pipe while the parent is busy elsewhere.
        const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, 1);
        ::dup2(fd, 2);
        ::dup2(fds[1], 3);
        if (limit != RLIM_INFINITY) {
            // By default SIGXFSZ kills the process. Ignored, it lets the write return an error,
            // which is what a program meets on a full disk. The limit covers the log as well, so
            // the child's messages have to fit into it too.
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit small{limit, limit};
            ::setrlimit(RLIMIT_FSIZE, &small);
        }
        ::_exit(runGame(args));
    }
    ::close(fds[1]);
    // Runs while the child is alive and not yet waited for, so its process id is still valid for
    // sending a signal.
    meanwhile(child, fds[0]);
    // Read on to the end: a child still finishing its frame may acknowledge more writes, and with the
    // pipe closed those would kill it with SIGPIPE.
    char rest[256];
    // Ends when the child's side of the pipe is closed, normally at its exit, so the wait below is
    // short.
    while (::read(fds[0], rest, sizeof rest) > 0) {
    }
    ::close(fds[0]);
    ChildRun run;
    ::waitpid(child, &run.status, 0);
    run.output = testsupport::readFile(log);
    return run;
}

/// Waits until the child has acknowledged `count` preference writes: its frames are running.
void waitForAcknowledgedWrites(int fd, int count) {
    // Counts one newline per acknowledged write. The count is tested before each read, so the
    // function does not block once it has enough, and it gives up when the pipe ends, so a child
    // that dies early cannot hang the test.
    std::string received;
    char buf[256];
    for (ssize_t got; std::count(received.begin(), received.end(), '\n') < count &&
                      (got = ::read(fd, buf, sizeof buf)) > 0;)
        received.append(buf, static_cast<std::size_t>(got));
}

// Reads a 32-bit little-endian number, starting from the highest byte. The bytes 10 27 00 00 in
// hex give 0x2710 = 10000. The cast to unsigned char keeps bytes from 0x80 up from being
// sign-extended over the others. The caller must make sure that four bytes exist at that position.
std::uint32_t le32(const std::string& bytes, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = v << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return v;
}

} // namespace

// SIGTERM or SIGINT, headless or in a window: the frame under way ends, the dump, screenshot and sound
// asked for are written whole, the preference log is folded back into its file, and the exit code is 0.
TEST(App, StopSignalEndsTheRunCleanlyWritingWhatWasAsked) {
    // Four runs in all: each signal with and without a window.
    for (const bool headless : {true, false})
        for (const int sig : {SIGTERM, SIGINT}) {
            SCOPED_TRACE(std::string(headless ? "headless, " : "windowed, ") + strsignal(sig));
            TempDir dir;
            const auto prefs = dir.path() / "prefs.sqlite3", dump = dir.path() / "end.json",
                       shot = dir.path() / "end.png", sound = dir.path() / "end.wav";
            // There is no --frames and no script, so the signal is what has to end the run.
            // Descriptor 3 is the pipe's write end that runInChild has set up.
            std::vector<std::string> args = {"--scene",     "Level Main",   "--autoplay",
                                             "--prefs",     prefs.string(), "--dump",
                                             dump.string(), "--screenshot", shot.string(),
                                             "--audio-out", sound.string(), "--print-acknowledged-writes",
                                             "/dev/fd/3"};
            if (headless) args.insert(args.begin(), "--headless");
            const ChildRun run = runInChild(args, [&](pid_t child, int acks) {
                // Two acknowledged writes prove that the game is past its start-up and has used
                // the preferences. The pause then lets it run on, so the signal arrives in the
                // middle of play.
                waitForAcknowledgedWrites(acks, 2);
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                ::kill(child, sig);
            });
            // An assertion, because after a failed run the files read below may be missing or cut
            // short.
            ASSERT_TRUE(run.exitedWith(0)) << "status " << run.status << "\n" << run.output;
            EXPECT_GT(nlohmann::json::parse(testsupport::readFile(dump))["frame"].get<long>(), 0);
            // A PNG file starts with the byte 0x89 followed by these three letters.
            EXPECT_EQ(testsupport::readFile(shot).substr(1, 3), "PNG");
            const std::string wav = testsupport::readFile(sound);
            // A plain WAV header takes 44 bytes, so anything longer holds samples. The size at
            // offset 4 leaves out the first eight bytes of the file: a file of 1044 bytes has to
            // say 1036.
            ASSERT_GT(wav.size(), 44u);
            EXPECT_EQ(le32(wav, 4), wav.size() - 8) << "the header holds the final size";
            // SQLite removes the -wal file when the last connection closes properly, so a file
            // left here would mean that the database was not closed.
            EXPECT_FALSE(fs::exists(prefs.string() + "-wal")) << "the log was folded back";
        }
}

// An output into a missing folder, onto a folder or under a file is refused before anything runs: not
// even the preferences are opened.
TEST(App, OutputThatCannotBeWrittenIsRefusedBeforeTheFirstFrame) {
    TempDir dir;
    const std::string missing = (dir.path() / "missing" / "out").string();
    // Here a regular file stands where a folder is needed, so the path cannot be created even
    // though its parent exists.
    const std::string underAFile = (dir.write("file", "x") / "out").string();
    struct Case {
        std::vector<std::string> args;
        std::string script;
        std::string expected;
    };
    // Outputs named in a script are checked up front as well, although their commands are due only
    // at frame 3; the message then gives the script's line instead of the option.
    const Case cases[] = {
        {{"--dump", missing}, "", "--dump: cannot write '" + missing + "': there is no folder"},
        {{"--screenshot", dir.path().string()},
         "",
         "--screenshot: cannot write '" + dir.path().string() + "': it is a folder"},
        {{"--audio-out", underAFile}, "", "--audio-out: cannot write '" + underAFile + "'"},
        {{}, "3 dump " + missing + "\n", "s.txt:1: dump: cannot write '" + missing + "'"},
        {{}, "\n3 screenshot " + missing + "\n", "s.txt:2: screenshot: cannot write '" + missing + "'"},
    };
    // Shared by all the cases: no run may create it, so finding it after any case is a failure.
    const auto prefs = dir.path() / "prefs.sqlite3";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        std::vector<std::string> args = {"--headless", "--frames", "5", "--prefs", prefs.string()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        if (!c.script.empty()) {
            args.push_back("--script");
            args.push_back(dir.write("s.txt", c.script).string());
        }
        std::string err;
        EXPECT_EQ(runCapturingErrors(args, err), 2);
        EXPECT_NE(err.find(c.expected), std::string::npos) << err;
        EXPECT_FALSE(fs::exists(prefs));
    }
}

// A write that fails during the run (here every file is limited to 16 KB, like a full disk) is an
// error with exit code 1, and no partial file is left to pass for a whole one.
TEST(App, OutputThatFailsDuringTheRunIsAnErrorAndLeavesNoPartialFile) {
    // All cases write to the same path. That works because each one ends by checking that nothing
    // was left there.
    TempDir dir;
    const std::string out = (dir.path() / "out").string();
    struct Case {
        std::vector<std::string> args;
        std::string script;
        std::string expected;
    };
    // The first three outputs are requested by options, the last two by script commands at frame
    // 30, halfway through the 60 frames.
    const Case cases[] = {
        {{"--dump", out}, "", "cannot write the state dump to " + out},
        {{"--screenshot", out}, "", "cannot write the screenshot " + out},
        {{"--audio-out", out}, "", "sound output " + out + ": cannot be written"},
        {{}, "30 dump " + out + "\n", "s.txt:1: dump " + out + " could not be written"},
        {{}, "30 screenshot " + out + "\n", "s.txt:1: screenshot " + out + " could not be written"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        std::vector<std::string> args = {"--headless", "--scene", "Level Main", "--autoplay",
                                         "--frames",   "60",      "--prefs",    ""};
        args.insert(args.end(), c.args.begin(), c.args.end());
        if (!c.script.empty()) {
            args.push_back("--script");
            args.push_back(dir.write("s.txt", c.script).string());
        }
        // The test depends on each output growing beyond 16 * 1024 = 16384 bytes. If the level
        // became so small that a file fitted, the write would succeed and the case would fail
        // without any fault in the error handling.
        const ChildRun run = runInChild(
            args, [](pid_t, int) {}, 16 * 1024);
        EXPECT_TRUE(run.exitedWith(1)) << "status " << run.status << "\n" << run.output;
        EXPECT_NE(run.output.find(c.expected), std::string::npos) << run.output;
        // The path did not exist before the run, so a file found here was begun by the program and
        // not removed after the failed write.
        EXPECT_FALSE(fs::exists(out)) << "a partial file was left";
    }
}

// The start-up benchmark's end point: in a window, the run prints the first frame that drew every image
// of the menu from its own raster, and ends with it. Headless, where nothing is presented, it runs on.
TEST(App, QuitAtCompleteFrameEndsWithTheFirstPresentedCompleteFrame) {
    for (const bool headless : {false, true}) {
        SCOPED_TRACE(headless ? "headless" : "windowed");
        TempDir dir;
        const auto dump = dir.path() / "end.json";
        std::vector<std::string> args = {
            "--quit-at-complete-frame",          "--frames", "600",        "--prefs",
            (dir.path() / "p.sqlite3").string(), "--dump",   dump.string()};
        if (headless) args.insert(args.begin(), "--headless");
        testing::internal::CaptureStdout();
        ASSERT_EQ(runGame(args), 0);
        const std::string out = testing::internal::GetCapturedStdout();
        const long last = nlohmann::json::parse(testsupport::readFile(dump))["frame"].get<long>();
        if (headless) {
            EXPECT_EQ(out.find("complete frame"), std::string::npos) << out;
            EXPECT_EQ(last, 600);
            continue;
        }
        long frame = 0;
        ASSERT_EQ(std::sscanf(out.c_str(), "complete frame %ld", &frame), 1) << out;
        EXPECT_EQ(last, frame) << "the run ends with the complete frame";
        EXPECT_LT(frame, 600);
    }
}

// A copy of the game told that another one holds the preferences (a second browser tab, which the page
// tells with --another-copy-runs) is a second copy as one found by the lock is: it says so in the main
// menu, plays with what is saved and leaves the file alone.
TEST(App, ACopyToldThatAnotherRunsSavesNothingAndSaysSo) {
    TempDir dir;
    const std::string prefs = (dir.path() / "prefs.sqlite3").string();
    {
        auto store = engine::Prefs::open(prefs);
        store->setInt("coin", 40);
        store->setInt("startMoneyGiven", 1);
    }
    const std::string saved = testsupport::readFile(prefs);
    const auto notice = [&](std::vector<std::string> extra) {
        auto dump = (dir.path() / "d.json").string();
        std::vector<std::string> args = {"--headless", "--frames", "30", "--prefs", prefs, "--dump", dump};
        args.insert(args.end(), extra.begin(), extra.end());
        EXPECT_EQ(runGame(args), 0);
        auto d = nlohmann::json::parse(testsupport::readFile(dump));
        for (const auto& o : d["objects"])
            if (o["path"] == "/Canvas/MainPanel/Coins")
                for (const auto& c : o["components"])
                    if (c["type"] == "Text") {
                        EXPECT_EQ(c["fields"]["text"], "40") << "what is saved is played with";
                    }
        for (const auto& o : d["objects"])
            if (o["path"] == "/Canvas/SavingNotice") return o["activeInHierarchy"].get<bool>();
        ADD_FAILURE() << "no notice in the menu";
        return false;
    };
    engine::LogCapture quiet;
    EXPECT_TRUE(notice({"--another-copy-runs"})) << "told by the page";
    EXPECT_EQ(testsupport::readFile(prefs), saved) << "and nothing written";
    {
        auto first = engine::Prefs::open(prefs);
        EXPECT_TRUE(notice({})) << "found by the lock";
    }
    EXPECT_FALSE(notice({})) << "the only copy saves, and says nothing";
}
