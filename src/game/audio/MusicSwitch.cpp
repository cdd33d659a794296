/*
 * Switches between two named tracks through the audio manager, doing nothing when player returns
 * null. With music off, neither track is touched.
 */
#include "game/audio/MusicSwitch.h"

#include "engine/scene/Engine.h"
#include "game/audio/AudioManager.h"
#include "game/state/PrefKeys.h"

namespace game {

AudioManager* MusicSwitch::player(engine::Engine& engine) {
    if (PrefKeys::musicEnabled.get(engine.prefs()) != 1) return nullptr;
    return engine.findComponent<AudioManager>();
}

void MusicSwitch::fade(engine::Engine& engine, const std::string& from, float fadeOut, const std::string& to,
                       float fadeIn) {
    // Both calls only start routines and return, so the fades overlap.
    if (auto* audio = player(engine)) {
        audio->PauseWithFadeOut(from, fadeOut);
        audio->PlayWithFadeIn(to, fadeIn);
    }
}

void MusicSwitch::cut(engine::Engine& engine, const std::string& from, const std::string& to) {
    if (auto* audio = player(engine)) {
        audio->Pause(from);
        audio->Play(to);
    }
}

void MusicSwitch::endOfRun(engine::Engine& engine) {
    // After 2 s "GameMusic2" pauses, with "GameMusic" at about 2/5 of its target volume.
    fade(engine, "GameMusic2", 2.0f, "GameMusic", 5.0f);
}

void MusicSwitch::toNextLevel(engine::Engine& engine) {
    fade(engine, "GameMusic", 0.5f, "GameMusic2", 1.5f);
}

} // namespace game
