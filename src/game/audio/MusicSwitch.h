#pragma once

#include <string>

namespace engine {
class Engine;
}

namespace game {

class AudioManager;

/// The changes between the menu's music ("GameMusic") and the levels' ("GameMusic2"). Each is made only
/// while "MusicEnabled" reads 1 and there is an audio manager to make it; fades run in game time, on the
/// manager that outlives a scene load.
class MusicSwitch {
public:
    /// The audio manager, when the music is on and there is one: whoever plays or pauses a music
    /// alone asks here.
    static AudioManager* player(engine::Engine& engine);
    /// `from` fades out over `fadeOut` seconds and `to` fades in over `fadeIn` seconds.
    static void fade(engine::Engine& engine, const std::string& from, float fadeOut, const std::string& to,
                     float fadeIn);
    /// `from` pauses and `to` plays at once.
    static void cut(engine::Engine& engine, const std::string& from, const std::string& to);
    /// A run has ended (a crash, the time up, a level won): the level music out over 2 s, the menu's
    /// in over 5 s.
    static void endOfRun(engine::Engine& engine);
    /// On to the next level from a level scene: the menu music out over 0.5 s, the level music in over
    /// 1.5 s.
    static void toNextLevel(engine::Engine& engine);
};

} // namespace game
