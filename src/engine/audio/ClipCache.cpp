/*
 * Loads sound clips on demand and keeps one entry per asset path, failures included as null, so a
 * bad file is tried and reported once. A first request goes from get() to load(), which reads the
 * header and then stops there, marks the clip as streamed, or copies its samples into an OpenAL
 * buffer. Once buffers exist, the destructor must run with their context current and after the
 * sources using them are gone.
 */
#include "engine/audio/ClipCache.h"

#include "engine/core/Check.h"
#include "engine/core/Log.h"
#include "engine/scene/Assets.h"
#include "engine/scene/JsonText.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <cstdint>
#include <fstream>
#include <vector>

namespace engine {

ClipCache::~ClipCache() {
    if (!context_) return;
    ENGINE_CHECK(alcGetCurrentContext() == context_,
                 "the clip cache deletes its buffers through the context that made them: make that device "
                 "current (OpenAlDevice::makeCurrent) before the cache goes");
    // Clears any earlier error, so that the check after the loop judges these deletions alone.
    alGetError();
    for (auto& [path, clip] : clips_)
        if (clip && clip->buffer) {
            ALuint b = clip->buffer;
            alDeleteBuffers(1, &b);
        }
    ENGINE_CHECK(
        alGetError() == AL_NO_ERROR,
        "a source still holds a clip's buffer, which then cannot be deleted: let the sources go (the "
        "voice pool) before the clip cache");
}

const AudioClip* ClipCache::get(const Assets& assets, const std::string& assetPath, bool notYet) {
    auto it = clips_.find(assetPath);
    // Returns before anything is stored, so the next call looks for the file again; a null entry
    // would silence the path for good.
    if (it == clips_.end() && notYet && !assets.resolve(assetPath)) return nullptr;
    if (it == clips_.end()) {
        it = clips_.emplace(assetPath, load(assets, assetPath)).first;
        if (it->second && it->second->buffer && !context_) context_ = alcGetCurrentContext();
    }
    return it->second.get();
}

std::unique_ptr<AudioClip> ClipCache::load(const Assets& assets, const std::string& assetPath) const {
    auto file = assets.resolve(assetPath);
    if (!file) {
        logWarning("sound clip " + JsonText::cut(assetPath) +
                   ": not found in the asset folders; it stays silent");
        return nullptr;
    }
    std::string error;
    auto clip = AudioClip::load(*file, error, false);
    auto fail = [&](const std::string& why) {
        logWarning("sound clip " + assetPath + " (" + file->string() + "): " + why + "; it stays silent");
        return nullptr;
    };
    if (!clip) return fail(error);
    auto out = std::make_unique<AudioClip>(std::move(*clip));
    out->assetPath = assetPath;
    // Without a device the length is all the sources need.
    if (!makeBuffers_) return out;
    // 1 MiB is about 5.9 s of 16-bit stereo at 44.1 kHz; a clip of exactly that size still gets a
    // buffer.
    if (out->sampleBytes() > kStreamBytes) {
        out->streamed = true;
        return out;
    }
    std::vector<std::int16_t> samples(out->frames() * static_cast<std::size_t>(out->channels()));
    std::ifstream in(*file, std::ios::binary);
    if (!in || !out->readFrames(in, 0, out->frames(), samples.data())) return fail("cannot be read");
    alGetError();
    ALuint b = 0;
    alGenBuffers(1, &b);
    if (alGetError() == AL_NO_ERROR) {
        alBufferData(b, out->channels() == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, samples.data(),
                     static_cast<ALsizei>(samples.size() * sizeof(samples[0])), out->sampleRate());
        // Zeroing the name sends a refused upload down the same path as a failed alGenBuffers.
        if (alGetError() != AL_NO_ERROR) {
            alDeleteBuffers(1, &b);
            b = 0;
        }
    }
    if (!b) {
        logWarning("sound clip " + assetPath + ": the sound device refused its samples; it stays silent");
        return nullptr;
    }
    out->buffer = b;
    return out;
}

} // namespace engine
