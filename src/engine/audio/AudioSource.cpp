/*
 * Keeps a source's playing, paused and position state, and passes requests on to the sound system,
 * which handles the voices. Creation registers the source and destruction removes it; in between,
 * the system calls advance() once a frame to move the position and notice the clip's end. Without
 * a system the flags still change, but nothing moves the position.
 */
#include "engine/audio/AudioSource.h"

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "engine/scene/Engine.h"

#include <algorithm>
#include <cmath>

namespace engine {

ENGINE_REGISTER_COMPONENT(AudioSource)

void AudioSource::describe(TypeBuilder<AudioSource>& t) {
    t.field<&AudioSource::clip>("clip")
        .field<&AudioSource::volume>("volume")
        .field<&AudioSource::pitch>("pitch")
        .field<&AudioSource::loop>("loop")
        .field<&AudioSource::group>("group")
        .field<&AudioSource::playOnCreate>("playOnCreate");
}

void AudioSource::play() {
    // A clip swapped while paused starts afresh rather than resuming the old one.
    if (paused_ && loaded_ && clip.path != loaded_->assetPath) stop();
    if (paused_) {
        paused_ = false;
        playing_ = true;
        if (system_) system_->resume(*this);
        return;
    }
    if (clip.empty()) {
        logWarning("sound: " + where() + ": play() with no clip set");
        return;
    }
    // False means the clip could not be loaded. With no device or no voice to be had the result is
    // still true, and the clip keeps its time unheard.
    if (system_ && !system_->start(*this)) {
        playing_ = false;
        position_ = 0.0f;
        return;
    }
    position_ = 0.0f;
    playing_ = true;
}

void AudioSource::playOneShot(const ClipRef& c) {
    if (c.empty()) {
        logWarning("sound: " + where() + ": playOneShot() with no clip");
        return;
    }
    if (system_) system_->playOneShot(*this, c);
}

void AudioSource::pause() {
    if (system_) system_->pause(*this);
    // Only a playing source becomes paused, so play() after pausing an idle one starts from the
    // beginning. A second pause() leaves the flag set.
    if (playing_) paused_ = true;
    playing_ = false;
}

void AudioSource::stop() {
    if (system_) system_->stop(*this);
    playing_ = false;
    paused_ = false;
    position_ = 0.0f;
}

void AudioSource::setVolume(float v) {
    volume = v;
    if (system_) system_->sync(*this);
}

void AudioSource::setPitch(float p) {
    pitch = p;
    if (system_) system_->sync(*this);
}

void AudioSource::OnCreate() {
    system_ = engine().system<AudioSystem>();
    if (system_) system_->add(*this);
    if (playOnCreate) play();
}

void AudioSource::OnDestroy() {
    if (system_) system_->remove(*this);
}

void AudioSource::OnDeactivate() {
    stop();
}

void AudioSource::OnEnabledChanged() {
    if (!enabled()) stop();
}

float AudioSource::heardPitch() const {
    // Clamping alone would let NaN through, as its comparisons are all false. Infinity also gives
    // 1 here, not 10.
    return std::isfinite(pitch) ? std::clamp(pitch, 0.0f, kMaxPitch) : 1.0f;
}

float AudioSource::heardVolume() const {
    return std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f;
}

void AudioSource::advance(float seconds) {
    if (!playing_ || !loaded_) return;
    position_ += seconds * heardPitch();
    float length = loaded_->length();
    if (position_ < length) return;
    if (loop) {
        // The overshoot is kept: with length 2, position 1.9 and pitch 2, a frame of 0.1 s reaches
        // 2.1 and wraps to 0.1.
        position_ = std::fmod(position_, length);
        return;
    }
    playing_ = false;
    position_ = 0.0f;
    if (system_) system_->endClip(*this);
}

std::string AudioSource::where() const {
    return gameObject().path();
}

} // namespace engine
