/*
 * Plays the menu click through the audio manager; silent when SoundEnabled is not 1 or no manager
 * is found.
 */
#include "game/audio/ClickSound.h"

#include "engine/prefs/Prefs.h"
#include "engine/scene/Engine.h"
#include "game/audio/AudioManager.h"

namespace game {

void ClickSound::play(engine::Engine& engine) {
    if (engine.prefs().getInt("SoundEnabled", 1) != 1) return;
    if (auto* audio = engine.findComponent<AudioManager>()) audio->Play("ButtonSound");
}

} // namespace game
