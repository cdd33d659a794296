/*
 * Turns SIGTERM or SIGINT into a stored number that can be polled, from the constructor's
 * sigaction calls until the destructor undoes them.
 */
#include "app/StopSignals.h"

namespace app {

namespace {

// A handler can interrupt the program anywhere, so it stores into this type, which is written in
// one piece.
volatile std::sig_atomic_t stopSignal = 0;

void onStopSignal(int sig) {
    stopSignal = sig;
    // The next one of its kind is not waited for.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(sig, &fallback, nullptr);
}

} // namespace

StopSignals::StopSignals() {
    // Clears what an earlier object caught, before the new handlers can store anything.
    stopSignal = 0;
    struct sigaction stop {};
    stop.sa_handler = onStopSignal;
    sigemptyset(&stop.sa_mask);
    sigaction(SIGTERM, &stop, &previousTerm_);
    sigaction(SIGINT, &stop, &previousInt_);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGXFSZ, &ignore, &previousFileSize_);
}

StopSignals::~StopSignals() {
    sigaction(SIGTERM, &previousTerm_, nullptr);
    sigaction(SIGINT, &previousInt_, nullptr);
    sigaction(SIGXFSZ, &previousFileSize_, nullptr);
}

bool StopSignals::requested() const {
    return stopSignal != 0;
}

int StopSignals::signal() const {
    return stopSignal;
}

} // namespace app
