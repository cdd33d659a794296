/*
 * Starts Xvfb as a child process and learns its display number through a pipe. The constructor
 * blocks until the number has arrived, the pipe ends or a wait times out, and leaves either name_
 * or why_ filled. The destructor stops the child if one was started.
 */
#include "support/VirtualDisplay.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace testsupport {

VirtualDisplay::VirtualDisplay(int width, int height) {
    int fds[2];
    if (::pipe(fds) != 0) {
        why_ = std::string("pipe: ") + std::strerror(errno);
        return;
    }
    // Xvfb writes the display number it took to -displayfd once it accepts clients.
    std::string fd = std::to_string(fds[1]);
    std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    std::vector<std::string> args = {"Xvfb", "-displayfd", fd, "-screen", "0", screen, "-nolisten", "tcp"};
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    // The spawn call finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child keeps only the write end, under the same descriptor number that its -displayfd
    // argument names.
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // The parent closes its own write end right after this, so that a server that dies early shows
    // up as end of file in the read loop.
    int err = posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (err != 0) {
        // After a failed spawn the value of pid_ can't be relied on; -1 makes the destructor leave
        // it alone.
        pid_ = -1;
        ::close(fds[0]);
        why_ = std::string("cannot start Xvfb (") + std::strerror(err) +
               "): install xvfb (tools/install-deps.sh)";
        return;
    }
    std::string number;
    for (;;) {
        pollfd p{fds[0], POLLIN, 0};
        // Each wait for a byte lasts at most 10 s. The digits 4 and 2 and then a line break give
        // the name ":42".
        if (::poll(&p, 1, 10000) <= 0) break;
        char c = 0;
        if (::read(fds[0], &c, 1) != 1 || c == '\n') break;
        number += c;
    }
    ::close(fds[0]);
    if (number.empty())
        why_ = "Xvfb started but gave no display number within 10 s";
    else
        name_ = ":" + number;
}

VirtualDisplay::~VirtualDisplay() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    // Waiting after the signal reaps the child, so no zombie process is left behind.
    int status = 0;
    ::waitpid(pid_, &status, 0);
}

} // namespace testsupport
