/*
 * Writes prefixed messages to stderr, with warnings alone diverted to the innermost live
 * LogCapture. Captures form a stack through activeCapture and previous_, so they must be destroyed
 * in the reverse order of their construction.
 */
#include "engine/core/Log.h"

#include <cstdio>

namespace engine {

namespace {
LogCapture* activeCapture = nullptr;
}

void logWarning(std::string_view message) {
    if (activeCapture) {
        activeCapture->warnings_.emplace_back(message);
        return;
    }
    // A string_view need not end in a null character, so the precision bounds the read.
    std::fprintf(stderr, "towsmash: warning: %.*s\n", static_cast<int>(message.size()), message.data());
}

std::string masked(std::string_view secret) {
    if (secret.size() <= 2) return std::string(secret.size(), '*');
    // "abcdef" becomes "****ef".
    return std::string(secret.size() - 2, '*') + std::string(secret.substr(secret.size() - 2));
}

void logInfo(std::string_view message) {
    std::fprintf(stderr, "towsmash: %.*s\n", static_cast<int>(message.size()), message.data());
}

void logError(std::string_view message) {
    std::fprintf(stderr, "towsmash: error: %.*s\n", static_cast<int>(message.size()), message.data());
}

LogCapture::LogCapture() : previous_(activeCapture) {
    activeCapture = this;
}

LogCapture::~LogCapture() {
    activeCapture = previous_;
}

bool LogCapture::contains(std::string_view part) const {
    for (const auto& w : warnings_)
        if (w.find(part) != std::string::npos) return true;
    return false;
}

} // namespace engine
