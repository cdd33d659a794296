#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace engine {

/// An OpenAL Soft output with its one context: the default sound device, or a loopback renderer that
/// mixes on request into memory (the sound of a headless run, written to a file).
class OpenAlDevice {
public:
    /// Opens the default output device; null with the reason in `error` when there is none.
    static std::unique_ptr<OpenAlDevice> openDefault(std::string& error);
    /// Opens a loopback renderer of 16-bit stereo at `sampleRate` Hz; needs no sound hardware.
    static std::unique_ptr<OpenAlDevice> openLoopback(int sampleRate, std::string& error);
    /// Destroys the context and closes the device; every source and buffer must be gone.
    ~OpenAlDevice();
    OpenAlDevice(const OpenAlDevice&) = delete;
    OpenAlDevice& operator=(const OpenAlDevice&) = delete;

    /// Makes this device's context the current one (cheap when it already is).
    void makeCurrent() const;
    /// Whether stereo clips can go to the left and right outputs unchanged.
    bool directChannels() const { return directChannels_; }
    /// Mixes `frames` stereo frames of everything playing into `out` (loopback only).
    void render(std::int16_t* out, int frames);

private:
    struct Handles;
    explicit OpenAlDevice(std::unique_ptr<Handles> h);
    std::unique_ptr<Handles> h_;
    bool directChannels_ = false;
};

} // namespace engine
