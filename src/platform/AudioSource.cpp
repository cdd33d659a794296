/*
 * Tracks whether a source is playing or paused and how far it is into its clip, as plain state
 * that advance() moves forward by elapsed time.
 */
#include "platform/AudioSource.h"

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
    // A paused source keeps its position, so this resumes it; calling play() on one that is
    // already playing rewinds it to the start.
    if (!paused_) position_ = 0.0f;
    playing_ = true;
    paused_ = false;
}

void AudioSource::playOneShot(const ClipRef&) {}

void AudioSource::pause() {
    if (playing_) paused_ = true;
    playing_ = false;
}

void AudioSource::stop() {
    playing_ = false;
    paused_ = false;
    position_ = 0.0f;
}

void AudioSource::OnCreate() {
    if (playOnCreate) play();
}

void AudioSource::OnDestroy() {}

void AudioSource::advance(float seconds, float clipLength) {
    if (!playing_) return;
    position_ += seconds * pitch;
    // A clipLength of 0 skips the end check, so the position keeps growing. With a length of 2 s,
    // a looping source at 5 s wraps to 1 s.
    if (clipLength > 0.0f && position_ >= clipLength) {
        if (loop)
            while (position_ >= clipLength) position_ -= clipLength;
        else
            stop();
    }
}

} // namespace engine
