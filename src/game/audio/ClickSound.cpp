/*
 * Plays the menu click through the audio manager; a sound setting that was never stored counts as
 * on.
 */
#include "game/audio/ClickSound.h"

#include "engine/scene/Engine.h"
#include "game/audio/AudioManager.h"
#include "game/state/PrefKeys.h"

namespace game {

void ClickSound::play(engine::Engine& engine) {
    if (PrefKeys::soundEnabled.get(engine.prefs(), 1) != 1) return;
    if (auto* audio = engine.findComponent<AudioManager>()) audio->Play("ButtonSound");
}

} // namespace game
