#include "engine/audio/AudioSystem.h"

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/ClipCache.h"
#include "engine/audio/OpenAlDevice.h"
#include "engine/audio/VoicePool.h"
#include "engine/audio/WavWriter.h"
#include "engine/core/Log.h"
#include "engine/scene/Assets.h"
#include "engine/scene/Engine.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
// Frames mixed per call; a long frame is rendered in pieces so the mix buffer never grows.
constexpr int kChunkFrames = 4096;
} // namespace

std::unique_ptr<AudioSystem> AudioSystem::create(Mode mode, const std::string& wavPath) {
    auto a = std::unique_ptr<AudioSystem>(new AudioSystem());
    a->mode_ = mode;
    std::string error;
    if (mode == Mode::Device) {
        a->device_ = OpenAlDevice::openDefault(error);
        if (!a->device_) logWarning("sound: " + error + "; the game runs without sound");
    } else if (mode == Mode::RenderToFile) {
        a->out_ = std::make_unique<WavWriter>();
        if (wavPath.empty())
            logWarning("sound output: no file name given; nothing is written");
        else if (a->out_->open(wavPath, kRenderRate, 2)) {
            a->mix_.assign(static_cast<std::size_t>(kChunkFrames) * 2, 0);
            a->device_ = OpenAlDevice::openLoopback(kRenderRate, error);
            if (!a->device_) logWarning("sound output " + wavPath + ": " + error + "; the file stays silent");
        }
    }
    if (a->device_) a->voices_ = std::make_unique<VoicePool>(kVoices, a->device_->directChannels());
    a->clips_ = std::make_unique<ClipCache>(a->device_ != nullptr);
    return a;
}

AudioSystem::~AudioSystem() {
    for (AudioSource* s : sources_) {
        s->system_ = nullptr;
        s->loaded_ = nullptr;
        s->voice_ = -1;
    }
    if (device_) device_->makeCurrent();
    // Sources let go of the buffers before the buffers go, and both before the context.
    voices_.reset();
    clips_.reset();
    device_.reset();
    out_.reset();
}

bool AudioSystem::finishOutput() {
    if (mode_ != Mode::RenderToFile) return true;
    return out_ && out_->close();
}

void AudioSystem::setGroupGain(const std::string& group, float gain) {
    groups_[group] = std::isfinite(gain) ? std::clamp(gain, 0.0f, 1.0f) : 0.0f;
    ++groupVersion_;
    for (AudioSource* s : sources_)
        sync(*s);
}

float AudioSystem::groupGain(const std::string& group) const {
    auto it = groups_.find(group);
    return it == groups_.end() ? 1.0f : it->second;
}

std::size_t AudioSystem::clipCount() const {
    return clips_->size();
}

void AudioSystem::afterFrame(Engine& engine) {
    const float dt = engine.time().unscaledDeltaTime();
    if (device_) device_->makeCurrent();
    for (std::size_t i = 0; i < sources_.size(); ++i)
        sync(*sources_[i]);
    if (voices_) voices_->feed();
    render(dt);
    // The clips' positions follow what was just mixed, so a clip ends in the frame its last sample did.
    for (std::size_t i = 0; i < sources_.size(); ++i)
        sources_[i]->advance(dt);
    if (voices_) voices_->reapFinished();
}

void AudioSystem::render(float seconds) {
    if (!out_ || !out_->isOpen() || !std::isfinite(seconds) || seconds <= 0.0f) return;
    // The fraction of a frame left over carries into the next, so 60 frames of 1/60 s make exactly
    // one second; the small allowance keeps float frame times just under a whole frame from losing it.
    renderFrames_ += static_cast<double>(seconds) * kRenderRate;
    auto frames = static_cast<long long>(std::floor(renderFrames_ + 1e-4));
    renderFrames_ -= static_cast<double>(frames);
    while (frames > 0) {
        int n = static_cast<int>(std::min<long long>(frames, kChunkFrames));
        if (device_) {
            // Streamed clips get what this piece will play before it is mixed, so they never run dry.
            voices_->feed();
            device_->render(mix_.data(), n);
        } else
            std::fill(mix_.begin(), mix_.end(), std::int16_t{0});
        out_->write(mix_.data(), static_cast<std::size_t>(n));
        frames -= n;
    }
}

void AudioSystem::add(AudioSource& s) {
    s.system_ = this;
    s.slot_ = sources_.size();
    sources_.push_back(&s);
}

void AudioSystem::remove(AudioSource& s) {
    if (s.system_ != this) return;
    stop(s);
    AudioSource* last = sources_.back();
    sources_[s.slot_] = last;
    last->slot_ = s.slot_;
    sources_.pop_back();
    s.system_ = nullptr;
    s.loaded_ = nullptr;
}

void AudioSystem::expectClips() {
    clipsExpected_ = true;
}

void AudioSystem::clipsArrived() {
    clipsExpected_ = false;
    // A source that fails to start leaves the list, so the list is copied first.
    std::vector<AudioSource*> waiting;
    for (AudioSource* s : sources_)
        if (s->waitingForClip_) waiting.push_back(s);
    for (AudioSource* s : waiting) {
        // A paused one starts when it is played again (resume).
        if (!s->playing_) continue;
        s->position_ = 0.0f;
        if (!start(*s)) s->playing_ = false;
    }
}

bool AudioSystem::start(AudioSource& s) {
    // New clips go into buffers of this system's context.
    if (device_) device_->makeCurrent();
    s.waitingForClip_ = false;
    const AudioClip* c = clips_->get(s.engine().assets(), s.clip.path, clipsExpected_);
    s.loaded_ = c;
    if (!c) {
        endClip(s);
        // Music waits for the clips; a sound for the moment has had its moment.
        if (clipsExpected_ && s.loop) {
            s.waitingForClip_ = true;
            return true;
        }
        return false;
    }
    if (!voices_) return true;
    resume(s);
    int v = s.voice_ >= 0 ? s.voice_ : takeVoice();
    // With every voice busy with music the clip keeps its time unheard.
    if (v < 0) return true;
    s.voice_ = v;
    s.heardGain_ = -1.0f;
    sync(s);
    voices_->start(v, &s, VoicePool::Use::Main, *c, s.loop, s.heardGain_, s.heardPitch_);
    return true;
}

void AudioSystem::pause(AudioSource& s) {
    if (!voices_) return;
    device_->makeCurrent();
    for (int i = 0; i < voices_->size(); ++i)
        if ((*voices_)[i].owner == &s) voices_->pause(i);
}

void AudioSystem::resume(AudioSource& s) {
    // Paused while it waited, and the clips came meanwhile.
    if (s.waitingForClip_ && !clipsExpected_) {
        s.position_ = 0.0f;
        if (!start(s)) s.playing_ = false;
        return;
    }
    if (!voices_) return;
    device_->makeCurrent();
    for (int i = 0; i < voices_->size(); ++i)
        if ((*voices_)[i].owner == &s) voices_->resume(i);
}

void AudioSystem::stop(AudioSource& s) {
    s.voice_ = -1;
    s.waitingForClip_ = false;
    if (!voices_) return;
    device_->makeCurrent();
    for (int i = 0; i < voices_->size(); ++i)
        if ((*voices_)[i].owner == &s) voices_->release(i);
}

void AudioSystem::endClip(AudioSource& s) {
    if (s.voice_ >= 0 && voices_) {
        device_->makeCurrent();
        voices_->release(s.voice_);
    }
    s.voice_ = -1;
}

void AudioSystem::playOneShot(AudioSource& s, const ClipRef& clip) {
    if (device_) device_->makeCurrent();
    const AudioClip* c = clips_->get(s.engine().assets(), clip.path, clipsExpected_);
    if (!c || !voices_) return;
    int v = takeVoice();
    if (v < 0) return;
    sync(s);
    voices_->start(v, &s, VoicePool::Use::OneShot, *c, false, s.heardGain_, s.heardPitch_);
}

int AudioSystem::takeVoice() {
    int v = voices_->pick();
    if (v < 0) return -1;
    const VoicePool::Voice& taken = (*voices_)[v];
    // A clip that loses its voice goes on counting its time, unheard, until it ends.
    if (taken.use == VoicePool::Use::Main) taken.owner->voice_ = -1;
    if (taken.use != VoicePool::Use::Free) voices_->release(v);
    return v;
}

void AudioSystem::sync(AudioSource& s) {
    // Swapping the clip of a sounding source stops it: the old clip's time means nothing for the new.
    if (s.loaded_ && (s.playing_ || s.paused_) && s.clip.path != s.loaded_->assetPath) {
        s.stop();
        return;
    }
    if (s.groupVersion_ != groupVersion_ || s.group != s.groupSeen_) {
        s.groupSeen_ = s.group;
        s.groupGain_ = groupGain(s.group);
        s.groupVersion_ = groupVersion_;
    }
    if (!voices_) return;
    float gain = s.heardVolume() * s.groupGain_;
    float pitch = s.heardPitch();
    bool changed = gain != s.heardGain_ || pitch != s.heardPitch_;
    s.heardGain_ = gain;
    s.heardPitch_ = pitch;
    if (changed) {
        device_->makeCurrent();
        for (int i = 0; i < voices_->size(); ++i)
            if ((*voices_)[i].owner == &s) {
                voices_->setGain(i, gain);
                voices_->setPitch(i, pitch);
            }
    }
    if (s.voice_ >= 0 && s.loop != s.heardLoop_) voices_->setLooping(s.voice_, s.loop);
    s.heardLoop_ = s.loop;
}

} // namespace engine
