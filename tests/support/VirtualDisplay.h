#pragma once

#include <string>
#include <sys/types.h>

namespace testsupport {

/// A private X server (Xvfb) for tests that open real windows, on a display number the server picks
/// itself, so parallel tests never collide. Stopped when the object goes.
class VirtualDisplay {
public:
    /// Starts Xvfb with one screen of `width` x `height` pixels, 24-bit colour.
    VirtualDisplay(int width, int height);
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    /// Whether the server is up; when not, why() says what went wrong.
    bool ok() const { return !name_.empty(); }
    const std::string& why() const { return why_; }
    /// The value for DISPLAY (":42").
    const std::string& name() const { return name_; }

private:
    pid_t pid_ = -1;
    std::string name_;
    std::string why_;
};

} // namespace testsupport
