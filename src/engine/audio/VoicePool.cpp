/*
 * Plays clips on a fixed set of OpenAL sources; a voice and its stream state share one index in
 * two parallel vectors. A caller takes an index from pick, passes it to start, and steers that
 * voice until release or reapFinished frees it. Streamed clips go from their file through one
 * shared scratch buffer into a few device buffers per voice: start queues the first ones, and feed
 * has to be called regularly to recycle those already played.
 */
#include "engine/audio/VoicePool.h"

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"

#include <AL/al.h>
// OpenAL Soft's extensions; the browser's OpenAL (on Web Audio) is plain OpenAL 1.1 without them.
#if __has_include(<AL/alext.h>)
#include <AL/alext.h>
#endif

#include <algorithm>

namespace engine {

VoicePool::VoicePool(int size, bool directChannels) {
    voices_.reserve(static_cast<std::size_t>(size));
    // Clears an error left by earlier calls, which the check in the loop would otherwise blame on
    // alGenSources.
    alGetError();
    for (int i = 0; i < size; ++i) {
        ALuint s = 0;
        alGenSources(1, &s);
        // A device with fewer sources than asked for still plays; it just steals sooner.
        if (alGetError() != AL_NO_ERROR) break;
        // A zero position relative to the listener keeps the voice at the listener, wherever that
        // is.
        alSourcei(s, AL_SOURCE_RELATIVE, AL_TRUE);
        alSource3f(s, AL_POSITION, 0.0f, 0.0f, 0.0f);
#ifdef AL_DIRECT_CHANNELS_SOFT
        if (directChannels) alSourcei(s, AL_DIRECT_CHANNELS_SOFT, AL_TRUE);
#else
        (void)directChannels;
#endif
        voices_.push_back({s, nullptr, Use::Free, 0});
    }
    // Sized from the voices actually made, since the loop may stop early and both vectors are
    // indexed alike.
    streams_.resize(voices_.size());
}

VoicePool::~VoicePool() {
    for (std::size_t i = 0; i < voices_.size(); ++i) {
        ALuint s = voices_[i].source;
        alSourceStop(s);
        // OpenAL refuses to delete a buffer that a source still holds, so the source lets go of
        // its buffers first.
        alSourcei(s, AL_BUFFER, 0);
        alDeleteSources(1, &s);
        Stream& st = streams_[i];
        // A zero first id means this voice has no stream buffers; start puts zeros back when
        // making them fails.
        if (st.buffers[0]) alDeleteBuffers(kStreamBuffers, st.buffers.data());
    }
}

int VoicePool::state(int i) const {
    ALint st = AL_STOPPED;
    alGetSourcei((*this)[i].source, AL_SOURCE_STATE, &st);
    return st;
}

// With one-shots started at 5 and 9 and a main voice at 2, the one-shot from 5 is chosen: main
// voices count only when no one-shot exists. A main voice's owner is dereferenced here, so it must
// stay alive until the voice is released.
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

void VoicePool::start(int i, AudioSource* owner, Use use, const AudioClip& clip, bool loop, float gain,
                      float pitch) {
    Voice& v = voices_[static_cast<std::size_t>(i)];
    Stream& st = streams_[static_cast<std::size_t>(i)];
    // The source must be stopped before its buffer can change; setting buffer 0 then also empties
    // a stream's queue.
    alSourceStop(v.source);
    alSourcei(v.source, AL_BUFFER, 0);
    st.clip = nullptr;
    st.in = {};
    if (clip.streamed) {
        if (!st.buffers[0]) {
            alGetError();
            alGenBuffers(kStreamBuffers, st.buffers.data());
            if (alGetError() != AL_NO_ERROR) st.buffers = {};
        }
        st.in.open(clip.file, std::ios::binary);
        st.clip = &clip;
        st.next = 0;
        st.loop = loop;
        st.ended = false;
        // The queue was emptied above, so all the buffers start out idle.
        st.idle = st.buffers;
        st.idleCount = kStreamBuffers;
        if (!st.buffers[0] || !st.in) {
            logWarning("sound clip " + clip.assetPath + " (" + clip.file.string() +
                       "): cannot be streamed; it stays silent");
            // Without a clip, refill and feed pass over this voice.
            st.clip = nullptr;
        }
        // The queue goes round by itself only with a looping flag; the stream loops by reading on.
        alSourcei(v.source, AL_LOOPING, AL_FALSE);
        // Queues data before the play call below, so the source has something to play.
        refill(i);
    } else {
        alSourcei(v.source, AL_BUFFER, static_cast<ALint>(clip.buffer));
        alSourcei(v.source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    }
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
    // Closes the file but keeps the stream buffers for the voice's next streamed clip.
    endStream(i);
    v.owner = nullptr;
    v.use = Use::Free;
}

void VoicePool::endStream(int i) {
    Stream& st = streams_[static_cast<std::size_t>(i)];
    st.clip = nullptr;
    st.in = {};
}

void VoicePool::pause(int i) {
    alSourcePause((*this)[i].source);
}

void VoicePool::resume(int i) {
    // The check matters because alSourcePlay on a playing source starts it again from the
    // beginning.
    if (state(i) == AL_PAUSED) alSourcePlay((*this)[i].source);
}

void VoicePool::setGain(int i, float gain) {
    alSourcef((*this)[i].source, AL_GAIN, gain);
}
void VoicePool::setPitch(int i, float pitch) {
    alSourcef((*this)[i].source, AL_PITCH, pitch);
}
void VoicePool::setLooping(int i, bool loop) {
    Stream& st = streams_[static_cast<std::size_t>(i)];
    if (!st.clip) {
        alSourcei((*this)[i].source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
        return;
    }
    st.loop = loop;
    // Looping switched on before the last of the clip has played: it goes on from the start.
    if (loop && st.ended) {
        // Clearing this lets the next feed queue the clip again from frame 0.
        st.ended = false;
        st.next = 0;
    }
}

void VoicePool::feed() {
    for (int i = 0; i < size(); ++i) {
        Stream& st = streams_[static_cast<std::size_t>(i)];
        if (!st.clip) continue;
        const ALuint source = voices_[static_cast<std::size_t>(i)].source;
        ALint processed = 0;
        alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
        for (; processed > 0 && st.idleCount < kStreamBuffers; --processed) {
            ALuint b = 0;
            alSourceUnqueueBuffers(source, 1, &b);
            st.idle[static_cast<std::size_t>(st.idleCount++)] = b;
        }
        // Read before refilling. A stopped voice whose stream has ended is simply finished and
        // must not be started again.
        const bool ranDry = state(i) == AL_STOPPED && !st.ended;
        refill(i);
        // Plays only if something is queued; the played buffers were taken off above, so the sound
        // goes on with new data.
        if (ranDry && st.idleCount < kStreamBuffers) alSourcePlay(source);
    }
}

void VoicePool::refill(int i) {
    Stream& st = streams_[static_cast<std::size_t>(i)];
    const ALuint source = voices_[static_cast<std::size_t>(i)].source;
    while (st.clip && st.idleCount > 0 && !st.ended) {
        ALuint b = st.idle[static_cast<std::size_t>(st.idleCount - 1)];
        // The buffer leaves the idle list only after it is queued, so a failed fill loses none.
        if (!fill(st, b)) break;
        alSourceQueueBuffers(source, 1, &b);
        --st.idleCount;
    }
}

bool VoicePool::fill(Stream& st, unsigned buffer) {
    const AudioClip& clip = *st.clip;
    const auto channels = static_cast<std::size_t>(clip.channels());
    // Room for stereo, 32768 samples; a mono clip uses half of it.
    scratch_.resize(kStreamFrames * 2);
    std::size_t filled = 0;
    // A looping clip of 40000 frames fills two buffers of 16384, then its last 7232 frames share
    // the third with 9152 frames from the start, leaving no gap at the seam.
    while (filled < kStreamFrames) {
        if (st.next >= clip.frames()) {
            if (!st.loop) {
                st.ended = true;
                break;
            }
            st.next = 0;
        }
        std::size_t n = std::min(kStreamFrames - filled, clip.frames() - st.next);
        if (!clip.readFrames(st.in, st.next, n, scratch_.data() + filled * channels)) {
            logWarning("sound clip " + clip.assetPath + " (" + clip.file.string() +
                       "): cannot be read while playing; it stops there");
            // Frames already gathered in this call are still queued; the result is false only when
            // there are none.
            st.ended = true;
            break;
        }
        st.next += n;
        filled += n;
    }
    if (filled == 0) return false;
    alBufferData(buffer, channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, scratch_.data(),
                 static_cast<ALsizei>(filled * channels * sizeof(std::int16_t)), clip.sampleRate());
    return true;
}

// A streamed one-shot that ran dry also reads as stopped, so feed has to run first to restart it.
// Main voices are not freed here, even when stopped.
void VoicePool::reapFinished() {
    for (int i = 0; i < size(); ++i)
        if (voices_[static_cast<std::size_t>(i)].use == Use::OneShot && state(i) == AL_STOPPED) release(i);
}

} // namespace engine
