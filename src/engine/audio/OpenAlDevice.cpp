/*
 * Opens an OpenAL device with one context, either the default output or a loopback renderer, and
 * owns both until destruction. Each factory fills a Handles step by step, undoing what it has
 * opened when a step fails, and passes it to the constructor only once the context is current. AL
 * calls act on the current context, so makeCurrent() has to come before them when another one may
 * have taken over. render() depends on the function that openLoopback() looked up.
 */
#include "engine/audio/OpenAlDevice.h"

#include "engine/core/Check.h"

#include <AL/al.h>
#include <AL/alc.h>
// OpenAL Soft's extensions (the loopback renderer); the browser's OpenAL on Web Audio has none.
#if __has_include(<AL/alext.h>)
#include <AL/alext.h>
// Without this, openLoopback() always fails with a message and render() leaves its output
// untouched.
#define TOWSMASH_AL_LOOPBACK 1
#endif

namespace engine {

struct OpenAlDevice::Handles {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
#ifdef TOWSMASH_AL_LOOPBACK
    // Stays null for a default device, which is how render() tells the two kinds apart.
    LPALCRENDERSAMPLESSOFT renderSamples = nullptr;
#endif
};

namespace {
// Reads, and so clears, the device's pending error and returns it as " (text)", ready to append to
// a message, or as an empty string when there is none. A null device gives the error of a failed
// open.
std::string alcErrorText(ALCdevice* device) {
    ALCenum e = alcGetError(device);
    const ALCchar* s = e != ALC_NO_ERROR ? alcGetString(device, e) : nullptr;
    return s ? std::string(" (") + s + ")" : std::string();
}
} // namespace

OpenAlDevice::OpenAlDevice(std::unique_ptr<Handles> h) : h_(std::move(h)) {
    // The extension query and the distance model below act on the current context, so this comes
    // first.
    makeCurrent();
    directChannels_ = alIsExtensionPresent("AL_SOFT_direct_channels") == AL_TRUE;
    // Game sound is not positional: every source sits on the listener at full gain.
    alDistanceModel(AL_NONE);
}

OpenAlDevice::~OpenAlDevice() {
    // A context must not be current when it is destroyed, and the device is closed only after its
    // context has gone.
    if (alcGetCurrentContext() == h_->context) alcMakeContextCurrent(nullptr);
    alcDestroyContext(h_->context);
    alcCloseDevice(h_->device);
}

std::unique_ptr<OpenAlDevice> OpenAlDevice::openDefault(std::string& error) {
    auto h = std::make_unique<Handles>();
    h->device = alcOpenDevice(nullptr);
    if (!h->device) {
        // OpenAL Soft's error code here says little (often "out of memory"); the fact is what matters.
        error = "no sound device could be opened";
        return nullptr;
    }
    h->context = alcCreateContext(h->device, nullptr);
    if (!h->context || alcMakeContextCurrent(h->context) != ALC_TRUE) {
        // The error text is taken while the device is still open.
        error = "the sound device refused a context" + alcErrorText(h->device);
        if (h->context) alcDestroyContext(h->context);
        alcCloseDevice(h->device);
        return nullptr;
    }
    // The constructor is private, so std::make_unique could not call it.
    return std::unique_ptr<OpenAlDevice>(new OpenAlDevice(std::move(h)));
}

std::unique_ptr<OpenAlDevice> OpenAlDevice::openLoopback(int sampleRate, std::string& error) {
#ifndef TOWSMASH_AL_LOOPBACK
    (void)sampleRate;
    error = "this OpenAL has no loopback renderer (ALC_SOFT_loopback)";
    return nullptr;
#else
    if (alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback") != ALC_TRUE) {
        error = "this OpenAL has no loopback renderer (ALC_SOFT_loopback)";
        return nullptr;
    }
    auto openLoop = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
        alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    auto formatSupported = reinterpret_cast<LPALCISRENDERFORMATSUPPORTEDSOFT>(
        alcGetProcAddress(nullptr, "alcIsRenderFormatSupportedSOFT"));
    auto h = std::make_unique<Handles>();
    h->renderSamples =
        reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    if (!openLoop || !formatSupported || !h->renderSamples) {
        error = "this OpenAL lacks the loopback functions";
        return nullptr;
    }
    h->device = openLoop(nullptr);
    if (!h->device) {
        error = "the loopback renderer could not be opened" + alcErrorText(nullptr);
        return nullptr;
    }
    if (formatSupported(h->device, sampleRate, ALC_STEREO_SOFT, ALC_SHORT_SOFT) != ALC_TRUE) {
        error = "the loopback renderer cannot make 16-bit stereo at " + std::to_string(sampleRate) + " Hz";
        alcCloseDevice(h->device);
        return nullptr;
    }
    // Key and value pairs, ended by a single 0.
    ALCint attrs[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_SHORT_SOFT,
                      ALC_FREQUENCY, sampleRate,
                      // Plain stereo: the file should sound the same on speakers and headphones.
                      ALC_HRTF_SOFT, ALC_FALSE, 0};
    h->context = alcCreateContext(h->device, attrs);
    if (!h->context || alcMakeContextCurrent(h->context) != ALC_TRUE) {
        error = "the loopback renderer refused a context" + alcErrorText(h->device);
        if (h->context) alcDestroyContext(h->context);
        alcCloseDevice(h->device);
        return nullptr;
    }
    return std::unique_ptr<OpenAlDevice>(new OpenAlDevice(std::move(h)));
#endif
}

void OpenAlDevice::makeCurrent() const {
    if (alcGetCurrentContext() != h_->context) alcMakeContextCurrent(h_->context);
}

void OpenAlDevice::render(std::int16_t* out, int frames) {
#ifdef TOWSMASH_AL_LOOPBACK
    ENGINE_CHECK(h_->renderSamples,
                 "only a loopback renderer (openLoopback) mixes on request; a sound device "
                 "plays what its sources play by itself");
    // `out` needs room for two samples a frame: 441 frames fill 882 values.
    if (frames > 0) h_->renderSamples(h_->device, out, frames);
#else
    (void)out;
    (void)frames;
#endif
}

} // namespace engine
