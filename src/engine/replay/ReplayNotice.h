#pragma once

#include "engine/core/Ref.h"

#include <string>

namespace engine {

class Engine;
class GameObject;

/// A short message over the game ("This replay was made by another version ..."): a band across the
/// top of the screen, kept across scene loads, catching no pointer, until it goes.
class ReplayNotice {
public:
    ReplayNotice(Engine& engine, const std::string& message);
    /// Hides the band at once and destroys it at the end of the frame.
    ~ReplayNotice();
    ReplayNotice(const ReplayNotice&) = delete;
    ReplayNotice& operator=(const ReplayNotice&) = delete;

private:
    Engine& engine_;
    Ref<GameObject> root_;
};

} // namespace engine
