#pragma once

#include "platform/AudioClip.h"

#include <memory>
#include <string>
#include <unordered_map>

namespace engine {

class Assets;

/// The sound clips of a run, each loaded once per asset path and shared by every source that plays
/// it. A missing or bad file is reported once, naming it, and stays silent from then on.
class ClipCache {
public:
    /// With `makeBuffers`, every clip is copied into an OpenAL buffer of the current context.
    explicit ClipCache(bool makeBuffers) : makeBuffers_(makeBuffers) {}
    /// Deletes the buffers; the context that made them must be current and no source may use them.
    ~ClipCache();
    ClipCache(const ClipCache&) = delete;
    ClipCache& operator=(const ClipCache&) = delete;

    /// The clip at an asset path, loaded on first use; null when it cannot be played.
    const AudioClip* get(const Assets& assets, const std::string& assetPath);
    /// Clips asked for so far, good or bad.
    std::size_t size() const { return clips_.size(); }

private:
    std::unique_ptr<AudioClip> load(const Assets& assets, const std::string& assetPath) const;

    bool makeBuffers_;
    std::unordered_map<std::string, std::unique_ptr<AudioClip>> clips_;
};

} // namespace engine
