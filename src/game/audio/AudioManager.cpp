#include "game/audio/AudioManager.h"

#include "engine/core/Log.h"
#include "engine/prefs/Prefs.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "game/audio/FadeAudioSource.h"
#include "game/state/PrefKeys.h"

namespace game {

AudioManager* AudioManager::instance = nullptr;

ENGINE_REGISTER_COMPONENT(AudioManager)

void AudioManager::describe(engine::TypeBuilder<AudioManager>& t) {
    t.field<&AudioManager::mixerGroup>("mixerGroup")
        .field<&AudioManager::sounds>("sounds")
        .op<&AudioManager::Play>("Play")
        .op<&AudioManager::PlayOnShot>("PlayOnShot")
        .op<&AudioManager::Pause>("Pause");
}

void AudioManager::OnCreate() {
    if (instance && instance != this) {
        // A later load of the menu brings its own manager; the registered one keeps the music going.
        engine().destroy(&gameObject());
        return;
    }
    instance = this;
    for (Sound& s : sounds) {
        auto* source = gameObject().addComponent<engine::AudioSource>();
        source->clip = s.clip;
        source->loop = s.loop;
        source->group = mixerGroup;
        s.source = source;
    }
}

void AudioManager::OnStart() {
    if (instance != this) return;
    // Kept from here rather than at creation: moving a root out of the scene while the scene's roots
    // are being created makes the engine skip the root after it. No load can come in between.
    engine().keepAcrossLoads(&gameObject());
    engine::Prefs& prefs = engine().prefs();
    // Only a first launch switches both on; a choice made in the settings is kept.
    if (!PrefKeys::musicEnabled.stored(prefs)) PrefKeys::musicEnabled.set(prefs, 1);
    if (!PrefKeys::soundEnabled.stored(prefs)) PrefKeys::soundEnabled.set(prefs, 1);
    if (PrefKeys::musicEnabled.get(prefs) == 1) Play("GameMusic");
}

void AudioManager::OnDestroy() {
    if (instance == this) instance = nullptr;
}

AudioManager* AudioManager::registered() {
    // A duplicate is still found by searches until the end of its first frame; it has no sources of
    // its own, so it hands calls to the manager that has.
    return instance && instance != this ? instance : this;
}

Sound* AudioManager::find(const std::string& name) {
    for (Sound& s : sounds)
        if (s.name == name) return s.source ? &s : nullptr;
    engine::logWarning("Sound: " + name + " not found!");
    return nullptr;
}

float AudioManager::variedVolume(const Sound& s) {
    float half = s.volumeVariance / 2.0f;
    return s.volume * (1.0f + engine().random().range(-half, half));
}

float AudioManager::variedPitch(const Sound& s) {
    float half = s.pitchVariance / 2.0f;
    return s.pitch * (1.0f + engine().random().range(-half, half));
}

void AudioManager::Play(const std::string& sound) {
    if (AudioManager* m = registered(); m != this) return m->Play(sound);
    Sound* s = find(sound);
    if (!s) return;
    s->source->setVolume(variedVolume(*s));
    s->source->setPitch(variedPitch(*s));
    if (!s->source->isPlaying()) s->source->play();
}

void AudioManager::PlayOnShot(const std::string& sound) {
    if (AudioManager* m = registered(); m != this) return m->PlayOnShot(sound);
    Sound* s = find(sound);
    if (!s) return;
    s->source->setVolume(variedVolume(*s));
    s->source->setPitch(variedPitch(*s));
    s->source->playOneShot(s->clip);
}

void AudioManager::PlayWithFadeIn(const std::string& sound, float time) {
    if (AudioManager* m = registered(); m != this) return m->PlayWithFadeIn(sound, time);
    Sound* s = find(sound);
    if (!s) return;
    s->source->setVolume(0.0f);
    float target = variedVolume(*s);
    engine().scheduler().startRoutine(*this, FadeAudioSource::StartFade(*s->source, time, target));
    s->source->setPitch(variedPitch(*s));
    if (!s->source->isPlaying()) s->source->play();
}

void AudioManager::PlayWithPitch(const std::string& sound, float pitch) {
    if (AudioManager* m = registered(); m != this) return m->PlayWithPitch(sound, pitch);
    Sound* s = find(sound);
    if (!s) return;
    s->source->setVolume(variedVolume(*s));
    s->source->setPitch(pitch);
    if (!s->source->isPlaying()) s->source->play();
}

void AudioManager::Pause(const std::string& sound) {
    if (AudioManager* m = registered(); m != this) return m->Pause(sound);
    Sound* s = find(sound);
    if (!s) return;
    s->source->pause();
}

void AudioManager::PauseWithFadeOut(const std::string& sound, float time) {
    if (AudioManager* m = registered(); m != this) return m->PauseWithFadeOut(sound, time);
    Sound* s = find(sound);
    if (!s) return;
    engine().scheduler().startRoutine(*this, FadeAudioSource::StartFade(*s->source, time, 0.0f));
    engine().scheduler().startRoutine(*this, PauseSound(*s, time));
}

std::function<bool()> AudioManager::PauseSound(const Sound& s, float delayTime) {
    return [source = s.source, delayTime, waiting = false, waited = 0.0f]() mutable {
        engine::AudioSource* a = source.get();
        if (!a) return false;
        if (!waiting) {
            // The wait begins now; the first game time counted is the next frame's.
            waiting = true;
            return true;
        }
        waited += a->engine().time().deltaTime();
        if (waited < delayTime) return true;
        a->pause();
        return false;
    };
}

} // namespace game
