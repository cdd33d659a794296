/*
 * Holds the screen size and headless flag given at creation and passes that size to the input on
 * every poll.
 */
#include "platform/Display.h"

#include "platform/Input.h"
#include "platform/Log.h"

namespace engine {

// Placeholder until the front end lands: no drawing at all.
std::unique_ptr<Display> Display::create(bool headless, int width, int height) {
    auto d = std::unique_ptr<Display>(new Display());
    d->headless_ = headless;
    d->width_ = width;
    d->height_ = height;
    return d;
}

Display::~Display() = default;

bool Display::pollEvents(Input& input) {
    // The size is sent on each call, so the input has it from the first poll onwards.
    input.setScreenSize(width_, height_);
    return true;
}

void Display::draw(Engine&) {}

// Always returns false after logging the requested path, so callers must handle a screenshot that
// was not written.
bool Display::saveScreenshot(const std::string& path) {
    logWarning("screenshots are not available yet (" + path + ")");
    return false;
}

} // namespace engine
