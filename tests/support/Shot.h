#pragma once

#include <SDL2/SDL.h>
#include <string>

namespace testsupport {

/// A PNG read back as 8-bit RGB, so tests can look at single pixels.
class Shot {
public:
    explicit Shot(const std::string& path);
    ~Shot();
    Shot(const Shot&) = delete;
    Shot& operator=(const Shot&) = delete;

    bool ok() const { return s_ != nullptr; }
    int w() const { return s_->w; }
    int h() const { return s_->h; }
    SDL_Color at(int x, int y) const;
    /// Pixels in the rectangle that differ clearly from `c`.
    int countUnlike(int x0, int y0, int x1, int y1, SDL_Color c) const;

private:
    SDL_Surface* s_ = nullptr;
};

} // namespace testsupport
