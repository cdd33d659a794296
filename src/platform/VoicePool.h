#pragma once

#include <cstdint>
#include <vector>

namespace engine {

class AudioSource;

/// A fixed set of OpenAL sources that audio sources borrow while they sound, so a burst of short
/// effects reuses voices instead of making and deleting device sources.
class VoicePool {
public:
    /// What a voice is doing.
    enum class Use { Free, Main, OneShot };
    struct Voice {
        unsigned source = 0;
        AudioSource* owner = nullptr;
        Use use = Use::Free;
        /// When it started, in starts counted by the pool (older is smaller).
        std::uint64_t started = 0;
    };

    /// Makes up to `size` sources in the current context; with `directChannels`, stereo clips reach
    /// the left and right outputs unchanged.
    VoicePool(int size, bool directChannels);
    /// Stops and deletes the sources (in the context that made them).
    ~VoicePool();
    VoicePool(const VoicePool&) = delete;
    VoicePool& operator=(const VoicePool&) = delete;

    int size() const { return static_cast<int>(voices_.size()); }
    const Voice& operator[](int i) const { return voices_[static_cast<std::size_t>(i)]; }

    /// The voice to use next: a free one, else the oldest one-shot, else the oldest main voice that
    /// neither loops nor is paused; -1 when every voice holds music.
    int pick() const;
    /// Plays `buffer` on voice `i` from its start, for `owner`.
    void start(int i, AudioSource* owner, Use use, unsigned buffer, bool loop, float gain, float pitch);
    /// Stops the voice and frees it.
    void release(int i);
    void pause(int i);
    /// Continues a paused voice where it stopped.
    void resume(int i);
    void setGain(int i, float gain);
    void setPitch(int i, float pitch);
    void setLooping(int i, bool loop);
    /// Frees every one-shot voice whose sound has ended.
    void reapFinished();

private:
    int state(int i) const;

    std::vector<Voice> voices_;
    std::uint64_t starts_ = 0;
};

} // namespace engine
