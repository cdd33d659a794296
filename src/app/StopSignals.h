#pragma once

#include <csignal>

namespace app {

/// While alive, SIGTERM and SIGINT ask the run to stop instead of killing the program: the frame under
/// way ends, the outputs asked for are written, the preferences are folded back and the program exits
/// 0. A second signal of the same kind ends the program at once, as it would have without this.
/// SIGXFSZ is ignored meanwhile: under a file-size limit (ulimit -f) the first write past it would
/// kill the program without a word; ignored, that write fails (EFBIG), and each writer handles it as it
/// handles a full disk (the preferences keep the values and retry, an output says it failed).
class StopSignals {
public:
    StopSignals();
    /// Puts the handlers that were there before back.
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    /// True once a signal has asked the run to stop.
    bool requested() const;
    /// The signal that asked, or 0.
    int signal() const;

private:
    struct sigaction previousTerm_ {};
    struct sigaction previousInt_ {};
    struct sigaction previousFileSize_ {};
};

} // namespace app
