#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace engine {

/// The warning log. Every warning goes to stderr, prefixed "towsmash: warning: ", unless a test has
/// installed a sink with LogCapture.
void logWarning(std::string_view message);

/// A note for the player at the terminal (where a file was saved): stderr, prefixed "towsmash: ".
void logInfo(std::string_view message);

/// An error that stops the program: also written to stderr, prefixed "towsmash: error: ".
void logError(std::string_view message);

/// A secret (an ad service identifier, a key) as logs and dumps may show it: every character but the
/// last two replaced by '*', all of it when it is that short.
std::string masked(std::string_view secret);

/// While alive, collects warnings instead of printing them (tests read what the game said).
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    /// Every warning logged since construction, in order.
    const std::vector<std::string>& warnings() const { return warnings_; }
    /// True when some warning contains `part`.
    bool contains(std::string_view part) const;

private:
    std::vector<std::string> warnings_;
    LogCapture* previous_ = nullptr;
    friend void logWarning(std::string_view);
};

} // namespace engine
