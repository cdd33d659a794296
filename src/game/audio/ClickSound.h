#pragma once

namespace engine {
class Engine;
}

namespace game {

/// The click of a menu control: "ButtonSound" on the audio manager, when sound effects are on.
class ClickSound {
public:
    static void play(engine::Engine& engine);
};

} // namespace game
