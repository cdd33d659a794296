#pragma once

#include "engine/audio/AudioClip.h"

#include <cstddef>
#include <memory>
#include <string>
#include <unordered_map>

namespace engine {

class Assets;

/// The sound clips of a run, each loaded once per asset path and shared by every source that plays
/// it. A missing or bad file is reported once, naming it, and stays silent from then on. Only a clip's
/// header is read when it is first asked for; its samples are read only when they are heard.
class ClipCache {
public:
    /// Clips whose samples take more than this (music) are not read whole into a buffer, which would
    /// stall the frame that first plays them: their voices read them from the file as they play.
    static constexpr std::size_t kStreamBytes = 1024 * 1024;

    /// With `makeBuffers`, every short clip is copied into an OpenAL buffer of the current context and
    /// every long one marked to be streamed; without, nothing but headers is ever read.
    explicit ClipCache(bool makeBuffers) : makeBuffers_(makeBuffers) {}
    /// Deletes the buffers; the context that made them must be current and no source may use them.
    ~ClipCache();
    ClipCache(const ClipCache&) = delete;
    ClipCache& operator=(const ClipCache&) = delete;

    /// The clip at an asset path, loaded on first use; null when it cannot be played. With
    /// `notYet`, a file that is not there is not reported and is looked for again at the next call
    /// (the clips are still being made).
    const AudioClip* get(const Assets& assets, const std::string& assetPath, bool notYet = false);
    /// Clips asked for so far, good or bad.
    std::size_t size() const { return clips_.size(); }

private:
    std::unique_ptr<AudioClip> load(const Assets& assets, const std::string& assetPath) const;

    bool makeBuffers_;
    /// The OpenAL context current when the first buffer was made (an ALCcontext), or null before.
    const void* context_ = nullptr;
    std::unordered_map<std::string, std::unique_ptr<AudioClip>> clips_;
};

} // namespace engine
