/*
 * Hands out a fixed set of OpenAL sources by index. A caller gets an index from pick, passes it to
 * start and later gives it back through release, or leaves that to reapFinished for one-shots.
 * Starts are stamped from a running counter, which pick compares to find the oldest voice to take
 * over.
 */
#include "platform/VoicePool.h"

#include "platform/AudioSource.h"

#include <AL/al.h>
#include <AL/alext.h>

namespace engine {

VoicePool::VoicePool(int size, bool directChannels) {
    voices_.reserve(static_cast<std::size_t>(size));
    // Clears any earlier error, which the check in the loop would otherwise take for a failed
    // first source.
    alGetError();
    for (int i = 0; i < size; ++i) {
        ALuint s = 0;
        alGenSources(1, &s);
        // A device with fewer sources than asked for still plays; it just steals sooner.
        if (alGetError() != AL_NO_ERROR) break;
        // Keeps the source at the listener, so its position neither pans nor fades the sound.
        alSourcei(s, AL_SOURCE_RELATIVE, AL_TRUE);
        alSource3f(s, AL_POSITION, 0.0f, 0.0f, 0.0f);
        if (directChannels) alSourcei(s, AL_DIRECT_CHANNELS_SOFT, AL_TRUE);
        voices_.push_back({s, nullptr, Use::Free, 0});
    }
}

VoicePool::~VoicePool() {
    for (auto& v : voices_) {
        ALuint s = v.source;
        alSourceStop(s);
        alSourcei(s, AL_BUFFER, 0);
        alDeleteSources(1, &s);
    }
}

int VoicePool::state(int i) const {
    ALint st = AL_STOPPED;
    alGetSourcei((*this)[i].source, AL_SOURCE_STATE, &st);
    return st;
}

int VoicePool::pick() const {
    int oneShot = -1, main = -1;
    for (int i = 0; i < size(); ++i) {
        const Voice& v = (*this)[i];
        if (v.use == Use::Free) return i;
        if (v.use == Use::OneShot) {
            if (oneShot < 0 || v.started < (*this)[oneShot].started) oneShot = i;
        } else if (!v.owner->loop && state(i) != AL_PAUSED) {
            if (main < 0 || v.started < (*this)[main].started) main = i;
        }
    }
    return oneShot >= 0 ? oneShot : main;
}

void VoicePool::start(int i, AudioSource* owner, Use use, unsigned buffer, bool loop, float gain,
                      float pitch) {
    Voice& v = voices_[static_cast<std::size_t>(i)];
    // OpenAL refuses a new buffer on a source that is playing or paused.
    alSourceStop(v.source);
    alSourcei(v.source, AL_BUFFER, static_cast<ALint>(buffer));
    alSourcei(v.source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    alSourcef(v.source, AL_GAIN, gain);
    alSourcef(v.source, AL_PITCH, pitch);
    alSourcePlay(v.source);
    v.owner = owner;
    v.use = use;
    v.started = ++starts_;
}

void VoicePool::release(int i) {
    Voice& v = voices_[static_cast<std::size_t>(i)];
    alSourceStop(v.source);
    alSourcei(v.source, AL_BUFFER, 0);
    v.owner = nullptr;
    v.use = Use::Free;
}

void VoicePool::pause(int i) {
    alSourcePause((*this)[i].source);
}

void VoicePool::resume(int i) {
    if (state(i) == AL_PAUSED) alSourcePlay((*this)[i].source);
}

void VoicePool::setGain(int i, float gain) {
    alSourcef((*this)[i].source, AL_GAIN, gain);
}
void VoicePool::setPitch(int i, float pitch) {
    alSourcef((*this)[i].source, AL_PITCH, pitch);
}
void VoicePool::setLooping(int i, bool loop) {
    alSourcei((*this)[i].source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
}

void VoicePool::reapFinished() {
    // A main voice whose sound has ended is not freed here.
    for (int i = 0; i < size(); ++i)
        if (voices_[static_cast<std::size_t>(i)].use == Use::OneShot && state(i) == AL_STOPPED) release(i);
}

} // namespace engine
