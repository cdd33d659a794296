#include "game/audio/FadeAudioSource.h"

#include "engine/audio/AudioSource.h"
#include "engine/scene/Engine.h"

#include <algorithm>

namespace game {

std::function<bool()> FadeAudioSource::StartFade(engine::AudioSource& audioSource, float duration,
                                                 float targetVolume) {
    return [source = engine::Ref<engine::AudioSource>(&audioSource), duration, targetVolume, first = true,
            elapsed = 0.0f, start = 0.0f]() mutable {
        engine::AudioSource* s = source.get();
        if (!s) return false;
        if (first) {
            // The start volume is whatever the source has when the fade begins, not when it was made.
            first = false;
            elapsed = 0.0f;
            start = s->volume;
        }
        if (!(elapsed < duration)) return false;
        elapsed += s->engine().time().deltaTime();
        float f = std::clamp(elapsed / duration, 0.0f, 1.0f);
        s->setVolume(start + (targetVolume - start) * f);
        return true;
    };
}

} // namespace game
