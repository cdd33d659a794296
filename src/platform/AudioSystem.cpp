/*
 * Once per frame, walks the active objects and passes the unscaled frame time to each of their
 * audio sources, which then update their own playback position.
 */
#include "platform/AudioSystem.h"

#include "platform/AudioSource.h"
#include "platform/Engine.h"

namespace engine {

// Placeholder until the sound output lands: sources only advance their state.
std::unique_ptr<AudioSystem> AudioSystem::create(Mode mode, const std::string&) {
    auto a = std::unique_ptr<AudioSystem>(new AudioSystem());
    a->mode_ = mode;
    return a;
}

AudioSystem::~AudioSystem() = default;

void AudioSystem::setGroupGain(const std::string&, float) {}

float AudioSystem::groupGain(const std::string&) const { return 1.0f; }

void AudioSystem::afterFrame(Engine& engine) {
    float dt = engine.time().unscaledDeltaTime();
    engine.forEachActive([&](GameObject& go) {
        // The length passed is 0, so advance() never reaches its end check and a source plays on
        // until stop() or pause().
        for (auto* s : go.getComponents<AudioSource>()) s->advance(dt, 0.0f);
        return true;
    });
}

} // namespace engine
