/*
 * Loads sound clips on first request and keeps the result, including a failed one, under its asset
 * path. A request goes from get() to load(), which resolves the path, decodes the file and, when
 * buffers are wanted, uploads the samples to OpenAL. The cache owns the clips and their buffers
 * until it is destroyed.
 */
#include "platform/ClipCache.h"

#include "platform/Assets.h"
#include "platform/Log.h"

#include <AL/al.h>

#include <cstdint>

namespace engine {

ClipCache::~ClipCache() {
    // Failed loads are stored as null and clips loaded without buffers have buffer 0; neither has
    // anything to delete.
    for (auto& [path, clip] : clips_)
        if (clip && clip->buffer) {
            ALuint b = clip->buffer;
            alDeleteBuffers(1, &b);
        }
}

const AudioClip* ClipCache::get(const Assets& assets, const std::string& assetPath) {
    auto it = clips_.find(assetPath);
    // A null result is stored too, so a bad file is neither read nor warned about again. The clip
    // sits behind a unique_ptr, so the returned pointer survives a rehash of the map.
    if (it == clips_.end()) it = clips_.emplace(assetPath, load(assets, assetPath)).first;
    return it->second.get();
}

std::unique_ptr<AudioClip> ClipCache::load(const Assets& assets, const std::string& assetPath) const {
    auto file = assets.resolve(assetPath);
    if (!file) {
        logWarning("sound clip " + assetPath + ": not found in the asset folders; it stays silent");
        return nullptr;
    }
    std::string error;
    auto clip = AudioClip::load(*file, error, makeBuffers_);
    if (!clip) {
        logWarning("sound clip " + assetPath + " (" + file->string() + "): " + error + "; it stays silent");
        return nullptr;
    }
    auto out = std::make_unique<AudioClip>(std::move(*clip));
    out->assetPath = assetPath;
    if (makeBuffers_) {
        // The upload size is passed as ALsizei, a signed 32-bit number, so a larger byte count
        // would not survive the cast.
        if (out->samples().size() * sizeof(std::int16_t) > static_cast<std::size_t>(INT32_MAX)) {
            logWarning("sound clip " + assetPath + ": longer than a sound buffer can hold; it stays silent");
            return nullptr;
        }
        // Clears any error left by earlier OpenAL calls, so that the checks below see only errors
        // from this upload.
        alGetError();
        ALuint b = 0;
        alGenBuffers(1, &b);
        const auto& s = out->samples();
        if (alGetError() == AL_NO_ERROR) {
            alBufferData(b, out->channels() == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, s.data(),
                         static_cast<ALsizei>(s.size() * sizeof(s[0])), out->sampleRate());
            if (alGetError() != AL_NO_ERROR) {
                alDeleteBuffers(1, &b);
                b = 0;
            }
        }
        // Both failures end here with b at 0: either no buffer was generated, or the upload failed
        // and the buffer was deleted again.
        if (!b) {
            logWarning("sound clip " + assetPath + ": the sound device refused its samples; it stays silent");
            return nullptr;
        }
        out->buffer = b;
    }
    // Only the device's copy is played; the length is all the sources need from here on.
    out->releaseSamples();
    return out;
}

} // namespace engine
