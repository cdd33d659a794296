#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <vector>

namespace engine {

class AudioClip;
class AudioSource;

/// A fixed set of OpenAL sources that audio sources borrow while they sound, so a burst of short
/// effects reuses voices instead of making and deleting device sources. A long clip is streamed: its
/// voice holds a few buffers' worth of it at a time, read from the file as they are played.
class VoicePool {
public:
    /// Buffers a streamed voice keeps queued, and frames in each: about 2.2 s ahead at 44.1 kHz, so
    /// a device keeps playing through a long frame, and more than a rendered piece needs at top pitch.
    static constexpr int kStreamBuffers = 6;
    static constexpr std::size_t kStreamFrames = 16384;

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
    /// Stops and deletes the sources and the stream buffers (in the context that made them).
    ~VoicePool();
    VoicePool(const VoicePool&) = delete;
    VoicePool& operator=(const VoicePool&) = delete;

    int size() const { return static_cast<int>(voices_.size()); }
    const Voice& operator[](int i) const { return voices_[static_cast<std::size_t>(i)]; }

    /// The voice to use next: a free one, else the oldest one-shot, else the oldest main voice that
    /// neither loops nor is paused; -1 when every voice holds music.
    int pick() const;
    /// Plays `clip` on voice `i` from its start, for `owner`: from its buffer, or streamed from its
    /// file when it has none.
    void start(int i, AudioSource* owner, Use use, const AudioClip& clip, bool loop, float gain, float pitch);
    /// Stops the voice and frees it.
    void release(int i);
    void pause(int i);
    /// Continues a paused voice where it stopped.
    void resume(int i);
    void setGain(int i, float gain);
    void setPitch(int i, float pitch);
    void setLooping(int i, bool loop);
    /// Tops up every streamed voice: the buffers it has played are refilled with what comes next and
    /// queued again; a voice the device ran dry (a stalled frame) starts again where its data went on.
    void feed();
    /// Frees every one-shot voice whose sound has ended.
    void reapFinished();

private:
    /// A streamed clip on one voice.
    struct Stream {
        const AudioClip* clip = nullptr;
        std::ifstream in;
        /// The clip's next frame to queue.
        std::size_t next = 0;
        bool loop = false;
        /// The clip's last frame is queued and it does not loop: nothing more to read.
        bool ended = false;
        /// Made on the voice's first stream.
        std::array<unsigned, kStreamBuffers> buffers{};
        /// The first `idleCount` of these are not queued.
        std::array<unsigned, kStreamBuffers> idle{};
        int idleCount = 0;
    };

    int state(int i) const;
    /// Queues the voice's idle buffers with what its clip has next.
    void refill(int i);
    /// Fills `buffer` with the stream's next frames, going round to the start if it loops; false
    /// when there is nothing left or the file cannot give it.
    bool fill(Stream& s, unsigned buffer);
    void endStream(int i);

    std::vector<Voice> voices_;
    std::vector<Stream> streams_;
    std::vector<std::int16_t> scratch_;
    std::uint64_t starts_ = 0;
};

} // namespace engine
