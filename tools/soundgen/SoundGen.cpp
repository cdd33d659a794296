// Builds every sound clip of Tow Smash from code, so the repository carries no binary audio and the
// clips can be retuned by editing numbers here. The build runs it as towsmash_soundgen <outdir>; the
// browser build makes the clips in the page instead of downloading them.
//
// The two music clips are rendered into circular buffers: a note that rings past the end of the loop
// continues at the start, and the echo, reverb and DC filter are first run over the end of the loop so
// their state at the first sample is the state the last one leaves. The loop has no seam to click on.

#include "SoundGen.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <numbers>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr double kTwoPi = 2.0 * std::numbers::pi;

double dbToGain(double db) {
    return std::pow(10.0, db / 20.0);
}
double midiToHz(double midi) {
    return 440.0 * std::pow(2.0, (midi - 69.0) / 12.0);
}
/// Fixed-point phase advance per sample for a frequency in Hz (below half the sample rate).
double phaseStep(double hz) {
    return hz / kRate * 4294967296.0;
}
std::uint32_t toPhase(double step) {
    return static_cast<std::uint32_t>(static_cast<std::int64_t>(step));
}
std::size_t secondsToSamples(double seconds) {
    return static_cast<std::size_t>(std::lround(seconds * kRate));
}

/// Fixed-seed xorshift generator, so every build writes byte-identical clips.
class Rng {
public:
    explicit Rng(std::uint32_t seed) : state_(seed != 0 ? seed : 0x9e3779b9u) {}
    /// Uniform white noise in [-1, 1).
    float noise() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return static_cast<float>(static_cast<double>(state_) / 2147483648.0 - 1.0);
    }
    /// Uniform in [0, 1).
    float unit() { return 0.5f * (noise() + 1.0f); }

private:
    std::uint32_t state_;
};

/// One cycle of a band-limited waveform built from harmonic amplitudes, read with linear interpolation.
class Wavetable {
public:
    explicit Wavetable(const std::vector<double>& harmonics) : table_(kSize + 1) {
        double peak = 0.0;
        std::vector<double> cycle(kSize);
        for (std::size_t i = 0; i < kSize; ++i) {
            double sum = 0.0;
            for (std::size_t h = 0; h < harmonics.size(); ++h)
                sum += harmonics[h] * std::sin(kTwoPi * static_cast<double>((h + 1) * i) / kSize);
            cycle[i] = sum;
            peak = std::max(peak, std::abs(sum));
        }
        for (std::size_t i = 0; i < kSize; ++i)
            table_[i] = static_cast<float>(cycle[i] / peak);
        table_[kSize] = table_[0];
    }
    /// Sample at a 32-bit fixed-point phase (2^32 is one cycle), so phase wraps for free.
    float at(std::uint32_t phase) const {
        const std::uint32_t i = phase >> kFracBits;
        const float frac = static_cast<float>(phase & ((1u << kFracBits) - 1u)) * (1.0f / (1u << kFracBits));
        return table_[i] + frac * (table_[i + 1] - table_[i]);
    }

private:
    static constexpr int kIndexBits = 12;
    static constexpr int kFracBits = 32 - kIndexBits;
    static constexpr std::size_t kSize = std::size_t{1} << kIndexBits;
    std::vector<float> table_;
};

const Wavetable& sineTable() {
    static const Wavetable table({1.0});
    return table;
}
/// Flute-like: mostly fundamental with soft odd overtones.
const Wavetable& softTable() {
    static const Wavetable table({1.0, 0.12, 0.22, 0.06, 0.1, 0.03, 0.045, 0.015, 0.02});
    return table;
}
/// Rounded saw for pads and bass: all harmonics, rolled off faster than a real saw.
const Wavetable& warmTable() {
    static const Wavetable table({1.0, 0.45, 0.25, 0.14, 0.08, 0.05, 0.03, 0.02});
    return table;
}
/// Hollow square-ish voice for the in-level lead; a touch of even harmonics keeps it from buzzing.
const Wavetable& leadTable() {
    static const Wavetable table({1.0, 0.18, 0.33, 0.08, 0.2, 0.04, 0.12, 0.02, 0.07, 0.0, 0.04});
    return table;
}

/// Two cascaded one-pole low-passes (12 dB/octave), cutoff changeable per sample.
class LowPass {
public:
    float process(float x, double cutoffHz) {
        if (cutoffHz != cutoff_) {
            // w / (1 + w) tracks 1 - exp(-w) closely enough for a tone control and needs no exp() in
            // the inner loop, where sweeping filters change their cutoff every sample.
            cutoff_ = cutoffHz;
            const double w = kTwoPi * std::clamp(cutoffHz, 10.0, 0.45 * kRate) / kRate;
            a_ = static_cast<float>(w / (1.0 + w));
        }
        s1_ += a_ * (x - s1_);
        s2_ += a_ * (s1_ - s2_);
        return s2_;
    }

private:
    double cutoff_ = -1.0;
    float a_ = 0.0f;
    float s1_ = 0.0f;
    float s2_ = 0.0f;
};

/// Exponential decay exp(-t / tau) stepped one sample at a time, since exp() per sample is the
/// slowest thing a voice could do.
class Decay {
public:
    explicit Decay(double tauSeconds) : k_(std::exp(-1.0 / (tauSeconds * kRate))) {}
    /// The value for the current sample; the following call returns the next sample's.
    double next() {
        const double v = v_;
        v_ *= k_;
        return v;
    }

private:
    double k_;
    double v_ = 1.0;
};

/// One-pole high-pass: removes DC and rumble below the cutoff.
class HighPass {
public:
    explicit HighPass(double cutoffHz) : a_(static_cast<float>(std::exp(-kTwoPi * cutoffHz / kRate))) {}
    float process(float x) {
        const float y = a_ * (y_ + x - x_);
        x_ = x;
        y_ = y;
        return y;
    }

private:
    float a_;
    float x_ = 0.0f;
    float y_ = 0.0f;
};

/// Attack-decay-sustain-release shape; times in seconds, the release starts when the note is let go.
struct Adsr {
    double attack;
    double decay; ///< time constant of the fall from full level to the sustain level
    double sustain;
    double release;

    double total(double heldFor) const { return heldFor + release; }
};

/// One note's run through an Adsr, one sample per call; exactly 0 once the release is over.
class Envelope {
public:
    Envelope(const Adsr& shape, double heldFor)
        : attack_(std::max<std::size_t>(1, secondsToSamples(shape.attack))), held_(secondsToSamples(heldFor)),
          release_(std::max<std::size_t>(1, secondsToSamples(shape.release))), sustain_(shape.sustain),
          decay_(shape.decay) {}
    double next() {
        const std::size_t n = n_++;
        if (n < held_) {
            if (n < attack_) {
                // Smoothstep attack: starts and arrives with zero slope.
                const double u = static_cast<double>(n) / static_cast<double>(attack_);
                level_ = u * u * (3.0 - 2.0 * u);
            } else {
                level_ = sustain_ + (1.0 - sustain_) * decay_.next();
            }
            return level_;
        }
        // A squared release ends with zero slope, so even a long note leaves without a click.
        const double r = static_cast<double>(n - held_) / static_cast<double>(release_);
        return r >= 1.0 ? 0.0 : level_ * (1.0 - r) * (1.0 - r);
    }

private:
    std::size_t attack_;
    std::size_t held_;
    std::size_t release_;
    double sustain_;
    Decay decay_;
    std::size_t n_ = 0;
    double level_ = 0.0;
};

/// Runs a stateful effect over a clip: visit(i, keep) for every sample index in order. For a loop it
/// first visits the last few seconds with keep = false, so the state at sample 0 is the state the end
/// of the loop leaves behind; everything in the effects here has died away well within that time.
template <class Visit> void sweep(std::size_t length, bool loop, Visit&& visit) {
    if (loop) {
        const std::size_t warm = std::min(length, secondsToSamples(6.0));
        for (std::size_t i = length - warm; i < length; ++i)
            visit(i, false);
    }
    for (std::size_t i = 0; i < length; ++i)
        visit(i, true);
}

/// Where a voice goes: level, stereo position (-1 left .. 1 right) and effect sends.
struct Route {
    float gain = 1.0f;
    float pan = 0.0f;
    float echo = 0.0f;
    float reverb = 0.0f;
    bool ducked = false; ///< pumped down by the kick drum
};

struct Stereo {
    std::vector<float> l;
    std::vector<float> r;
    explicit Stereo(std::size_t n) : l(n, 0.0f), r(n, 0.0f) {}
};

/// Mixing desk for one clip. In loop mode every write wraps around the end of the buffer.
/// The effect sends are mono: the echo and the room make their own stereo picture.
class Mix {
public:
    Mix(double seconds, bool loop)
        : length_(secondsToSamples(seconds)), loop_(loop), dry_(length_), echo_(length_, 0.0f),
          reverb_(length_, 0.0f) {}

    /// Renders gen(t) for t = 0 .. seconds (t in seconds from the voice's start) at startSec.
    template <class Gen> void voice(double startSec, double seconds, const Route& route, Gen&& gen) {
        const std::size_t count = secondsToSamples(seconds);
        scratch_.resize(count);
        for (std::size_t i = 0; i < count; ++i)
            scratch_[i] = gen(static_cast<double>(i) * (1.0 / kRate));

        const double angle = (std::clamp(route.pan, -1.0f, 1.0f) + 1.0) * std::numbers::pi / 4.0;
        const auto gl = static_cast<float>(std::cos(angle)) * route.gain;
        const auto gr = static_cast<float>(std::sin(angle)) * route.gain;
        const std::size_t start = secondsToSamples(startSec);
        if (route.ducked && ducked_.l.size() != length_) ducked_ = Stereo(length_);
        Stereo& bus = route.ducked ? ducked_ : dry_;
        accumulate(bus.l, start, gl);
        accumulate(bus.r, start, gr);
        if (route.echo > 0.0f) accumulate(echo_, start, route.gain * route.echo);
        if (route.reverb > 0.0f) accumulate(reverb_, start, route.gain * route.reverb);
    }

    /// Marks a kick at startSec: the ducked bus dips by depth (0..1) and recovers within a beat.
    void duckAt(double startSec, double depth) { ducks_.emplace_back(secondsToSamples(startSec), depth); }

    /// Runs echo and reverb and sums everything into one stereo signal.
    Stereo finish(double echoSeconds, double echoFeedback, double reverbSize) {
        if (ducked_.l.size() == length_) {
            applyDucking();
            for (std::size_t i = 0; i < length_; ++i) {
                dry_.l[i] += ducked_.l[i];
                dry_.r[i] += ducked_.r[i];
            }
            ducked_ = Stereo(0);
        }
        echo(echoSeconds, echoFeedback);
        reverb(reverbSize);
        return std::move(dry_);
    }

private:
    /// Adds the scratch buffer times gain into one channel at start, wrapping round in loop mode.
    void accumulate(std::vector<float>& channel, std::size_t start, float gain) {
        std::size_t at = loop_ ? start % length_ : start;
        std::size_t done = 0;
        while (done < scratch_.size() && at < length_) {
            const std::size_t run = std::min(scratch_.size() - done, length_ - at);
            for (std::size_t i = 0; i < run; ++i)
                channel[at + i] += scratch_[done + i] * gain;
            done += run;
            at = 0;
            if (!loop_) break;
        }
    }

    void applyDucking() {
        const std::size_t count = secondsToSamples(0.35);
        for (const auto& [start, depth] : ducks_) {
            Decay recover(0.09);
            std::size_t at = loop_ ? start % length_ : start;
            for (std::size_t i = 0; i < count; ++i, ++at) {
                if (at >= length_) {
                    if (!loop_) break;
                    at = 0;
                }
                const double t = static_cast<double>(i) / kRate;
                // Fast dip, slow recovery, reaching exactly unity at the end of the window.
                const double shape = std::min(1.0, t / 0.004) * recover.next() * (1.0 - t / 0.35);
                const auto gain = static_cast<float>(1.0 - depth * shape);
                ducked_.l[at] *= gain;
                ducked_.r[at] *= gain;
            }
        }
    }

    /// Ping-pong echo: repeats alternate left and right and grow darker, like a tape echo.
    void echo(double seconds, double feedback) {
        const std::size_t delay = std::max<std::size_t>(1, secondsToSamples(seconds));
        std::vector<float> lineL(delay, 0.0f);
        std::vector<float> lineR(delay, 0.0f);
        LowPass darkenL;
        LowPass darkenR;
        std::size_t pos = 0;
        const auto fb = static_cast<float>(feedback);
        sweep(length_, loop_, [&](std::size_t i, bool keep) {
            const float yl = lineL[pos];
            const float yr = lineR[pos];
            lineL[pos] = echo_[i] + fb * darkenR.process(yr, 3500.0);
            lineR[pos] = darkenL.process(yl, 5000.0);
            if (++pos == delay) pos = 0;
            if (!keep) return;
            dry_.l[i] += yl;
            dry_.r[i] += yr;
            // The echoes get a little room too, so they sit behind the dry sound.
            reverb_[i] += 0.35f * (yl + yr);
        });
    }

    /// Small plate-like room: parallel damped combs into series all-passes, detuned between sides.
    void reverb(double size) {
        struct Comb {
            std::vector<float> line;
            std::size_t pos = 0;
            float damp = 0.0f;
        };
        struct AllPass {
            std::vector<float> line;
            std::size_t pos = 0;
        };
        constexpr std::array<std::size_t, 4> kCombs = {1433, 1601, 1867, 2053};
        constexpr std::array<std::size_t, 2> kAllPasses = {347, 113};
        constexpr std::size_t kSpread = 37;
        const auto feedback = static_cast<float>(0.72 + 0.12 * std::clamp(size, 0.0, 1.0));
        constexpr float kDamping = 0.35f;

        for (std::size_t side = 0; side < 2; ++side) {
            std::vector<float>& dst = side == 0 ? dry_.l : dry_.r;
            std::vector<Comb> combs;
            for (const std::size_t len : kCombs)
                combs.push_back({std::vector<float>(len + side * kSpread, 0.0f)});
            std::vector<AllPass> allPasses;
            for (const std::size_t len : kAllPasses)
                allPasses.push_back({std::vector<float>(len + side * kSpread, 0.0f)});
            sweep(length_, loop_, [&](std::size_t i, bool keep) {
                const float x = reverb_[i] * 0.18f;
                float sum = 0.0f;
                for (Comb& c : combs) {
                    const float y = c.line[c.pos];
                    c.damp = y + kDamping * (c.damp - y);
                    c.line[c.pos] = x + feedback * c.damp;
                    if (++c.pos == c.line.size()) c.pos = 0;
                    sum += y;
                }
                for (AllPass& a : allPasses) {
                    const float buffered = a.line[a.pos];
                    a.line[a.pos] = sum + 0.5f * buffered;
                    if (++a.pos == a.line.size()) a.pos = 0;
                    sum = buffered - 0.5f * sum;
                }
                if (keep) dst[i] += sum;
            });
        }
    }

    std::size_t length_;
    bool loop_;
    Stereo dry_;
    Stereo ducked_{0}; ///< allocated on first use; only the in-level tune pumps
    std::vector<float> echo_;
    std::vector<float> reverb_;
    std::vector<std::pair<std::size_t, double>> ducks_;
    std::vector<float> scratch_;
};

// --- instruments ------------------------------------------------------------------------------------

/// Linear ramp from 0 to 1 over `seconds`, used for attacks and end fades.
double ramp(double t, double seconds) {
    return std::min(1.0, t / seconds);
}

/// Slow-swelling chord pad: two detuned rounded saws through a gentle low-pass.
void pad(Mix& mix, double start, double held, double midi, const Route& route) {
    const Adsr shape{0.45, 0.8, 0.75, 0.9};
    const std::uint32_t step1 = toPhase(phaseStep(midiToHz(midi) * 1.0035));
    const std::uint32_t step2 = toPhase(phaseStep(midiToHz(midi) * 0.9965));
    std::uint32_t p1 = 0;
    std::uint32_t p2 = 0x5eb851ebu; // start the second saw 0.37 of a cycle later so they never cancel
    LowPass lp;
    Envelope env(shape, held);
    const Wavetable& warm = warmTable();
    mix.voice(start, shape.total(held), route, [=, &warm](double) mutable {
        p1 += step1;
        p2 += step2;
        const float raw = 0.5f * (warm.at(p1) + warm.at(p2));
        return lp.process(raw, 2600.0) * static_cast<float>(env.next());
    });
}

/// Soft electric-piano pluck: two-operator FM whose brightness fades faster than its level.
void pluck(Mix& mix, double start, double midi, double decay, double brightness, const Route& route) {
    const std::uint32_t step = toPhase(phaseStep(midiToHz(midi)));
    const double length = std::min(4.5 * decay, 1.8);
    std::uint32_t phase = 0;
    Decay level(decay);
    Decay bright(0.35 * decay);
    Decay tine(std::min(0.12, 0.3 * decay));
    const Wavetable& sine = sineTable();
    mix.voice(start, length, route, [=, &sine](double t) mutable {
        phase += step;
        // Phase modulation: index is in radians, the table phase is in 2^32 per cycle.
        const double index = brightness * bright.next() + 0.3;
        const double mod = index * sine.at(phase) * (4294967296.0 / kTwoPi);
        // A quick fourth harmonic on top is the "tine" that makes it read as a struck key.
        const double ping = 0.18 * brightness * tine.next() * sine.at(4u * phase);
        const double amp = ramp(t, 0.003) * level.next() * ramp(length - t, 0.05);
        return static_cast<float>(amp * (sine.at(phase + toPhase(mod)) + ping));
    });
}

/// Sustained melodic voice with delayed vibrato; two slightly detuned copies for width.
void lead(Mix& mix, double start, double held, double midi, const Wavetable& table, const Adsr& shape,
          double cutoffHz, const Route& route) {
    const double step1 = phaseStep(midiToHz(midi) * 1.002);
    const double step2 = phaseStep(midiToHz(midi) * 0.998);
    const std::uint32_t vibStep = toPhase(phaseStep(5.2));
    std::uint32_t p1 = 0;
    std::uint32_t p2 = 0x80000000u;
    std::uint32_t vibPhase = 0;
    LowPass lp;
    Envelope env(shape, held);
    Decay attackGlow(0.08);
    const Wavetable& sine = sineTable();
    mix.voice(start, shape.total(held), route, [=, &table, &sine](double t) mutable {
        // Vibrato fades in only on held notes, like a singer's.
        const double depth = 0.004 * std::clamp((t - 0.22) / 0.3, 0.0, 1.0);
        const double vib = 1.0 + depth * sine.at(vibPhase += vibStep);
        p1 += toPhase(step1 * vib);
        p2 += toPhase(step2 * vib);
        const float raw = 0.6f * table.at(p1) + 0.4f * table.at(p2);
        const double brightness = 1.0 + 1.5 * attackGlow.next();
        return lp.process(raw, cutoffHz * brightness) * static_cast<float>(env.next());
    });
}

/// Round bass with a filter that opens on the attack; punch 0 is soft, 1 is plucky.
void bass(Mix& mix, double start, double held, double midi, double punch, const Route& route) {
    const Adsr shape{0.006, 0.12 + 0.25 * (1.0 - punch), 0.8 - 0.25 * punch, 0.06};
    const double f = midiToHz(midi);
    const std::uint32_t step = toPhase(phaseStep(f));
    std::uint32_t phase = 0;
    LowPass lp;
    Envelope env(shape, held);
    Decay filterEnv(0.07);
    const Wavetable& warm = warmTable();
    const Wavetable& sine = sineTable();
    mix.voice(start, shape.total(held), route, [=, &warm, &sine](double) mutable {
        phase += step;
        // The filter never closes below the third harmonic: phone speakers play little under 200 Hz,
        // so the bass line has to be heard through its overtones.
        const double cutoff = f * (3.5 + (3.0 + 6.0 * punch) * filterEnv.next());
        const float raw = 0.7f * warm.at(phase) + 0.3f * sine.at(phase);
        return lp.process(raw, cutoff) * static_cast<float>(env.next());
    });
}

/// Synth kick: a sine whose pitch drops fast, with a short click for definition on small speakers.
void kick(Mix& mix, double start, float level) {
    constexpr double kLength = 0.32;
    std::uint32_t phase = 0;
    Rng rng(0x4b1c);
    LowPass clickLp;
    Decay pitch(0.028);
    Decay body(0.11);
    Decay click(0.004);
    mix.voice(start, kLength, Route{level, 0.0f, 0.0f, 0.03f}, [=](double t) mutable {
        phase += toPhase(phaseStep(48.0 + 110.0 * pitch.next()));
        const double thump = sineTable().at(phase) * body.next() * ramp(t, 0.0015);
        const double tick = clickLp.process(rng.noise(), 3000.0) * click.next() * 0.6;
        return static_cast<float>(std::tanh(1.4 * (thump + tick)) * ramp(kLength - t, 0.03));
    });
}

/// Snare: a short tone for the drum head plus band-limited noise for the wires.
void snare(Mix& mix, double start, float level, std::uint32_t seed) {
    constexpr double kLength = 0.22;
    std::uint32_t phase = 0;
    Rng rng(seed);
    LowPass lp;
    HighPass hp(900.0);
    Decay bend(0.01);
    Decay head(0.035);
    Decay wires(0.055);
    mix.voice(start, kLength, Route{level, 0.05f, 0.05f, 0.35f}, [=](double t) mutable {
        phase += toPhase(phaseStep(185.0 + 40.0 * bend.next()));
        const double tone = sineTable().at(phase) * head.next();
        const double noise = hp.process(lp.process(rng.noise(), 7000.0)) * wires.next();
        return static_cast<float>((0.5 * tone + 0.9 * noise) * ramp(t, 0.001) * ramp(kLength - t, 0.03));
    });
}

/// Hi-hat or shaker: high-passed noise with a short decay; decay sets closed (short) or loose (long).
void hat(Mix& mix, double start, float level, double decay, float pan, std::uint32_t seed) {
    Rng rng(seed);
    HighPass hp1(6500.0);
    HighPass hp2(6500.0);
    LowPass lp;
    Decay env(decay);
    const double length = std::min(0.6, 6.0 * decay);
    mix.voice(start, length, Route{level, pan, 0.0f, 0.2f}, [=](double t) mutable {
        const float n = lp.process(hp2.process(hp1.process(rng.noise())), 13000.0);
        return static_cast<float>(n * ramp(t, 0.0015) * env.next() * ramp(length - t, 0.01));
    });
}

// --- scores -----------------------------------------------------------------------------------------

struct Chord {
    int root; ///< pitch class, C = 0
    bool minor;
    std::array<int, 3> tones() const { return {root, root + (minor ? 3 : 4), root + 7}; }
};

/// The MIDI note of pitch class pc inside [low, low + 12).
int placeIn(int pc, int low) {
    return low + ((pc - low) % 12 + 12) % 12;
}

struct ScoreNote {
    int step;   ///< start, in sixteenths from the start of the line
    int length; ///< in sixteenths
    int midi;
};

/// Parses "E5:4 D5:2 r:2 | ..." (note name and octave, or r for a rest, then a length in sixteenths;
/// | marks a bar line). Bar lines and the total length are checked, so a mistyped score stops the
/// build with a message instead of shipping a tune that drifts against its chords.
std::vector<ScoreNote> parseLine(std::string_view text, int bars) {
    const auto fail = [text](std::string_view why, std::string_view token) {
        throw std::runtime_error("score error: " + std::string(why) + " at '" + std::string(token) +
                                 "' in \"" + std::string(text.substr(0, 40)) + "...\"");
    };
    std::vector<ScoreNote> notes;
    int step = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        if (text[pos] == ' ') {
            ++pos;
            continue;
        }
        const std::size_t end = std::min(text.find(' ', pos), text.size());
        const std::string_view token = text.substr(pos, end - pos);
        pos = end;
        if (token == "|") {
            if (step % 16 != 0) fail("bar line off the beat grid", token);
            continue;
        }
        const std::size_t colon = token.find(':');
        if (colon == std::string_view::npos || colon == 0 || colon + 1 >= token.size())
            fail("expected NOTE:LENGTH", token);
        int length = 0;
        for (const char c : token.substr(colon + 1)) {
            if (c < '0' || c > '9') fail("bad length", token);
            length = 10 * length + (c - '0');
        }
        if (length <= 0 || length > 64) fail("length out of range", token);
        if (token[0] != 'r') {
            static constexpr std::array<int, 7> kPitch = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G
            if (token[0] < 'A' || token[0] > 'G') fail("bad note name", token);
            int pc = kPitch[static_cast<std::size_t>(token[0] - 'A')];
            std::size_t i = 1;
            if (token[i] == '#' || token[i] == 'b') {
                pc += token[i] == '#' ? 1 : -1;
                ++i;
            }
            if (colon != i + 1 || token[i] < '0' || token[i] > '8') fail("bad octave", token);
            const int octave = token[i] - '0';
            notes.push_back({step, length, 12 * (octave + 1) + pc});
        }
        step += length;
    }
    if (step != bars * 16)
        fail("score length does not match the chord chart", std::to_string(step) + " steps");
    return notes;
}

/// Menu tune: 100 BPM in C major, I-vi-IV-V twice then vi-IV-I-V, 12 bars (28.8 s).
Stereo gameMusic() {
    constexpr double kStep = 60.0 / 100.0 / 4.0;
    constexpr int kBars = 12;
    constexpr double kBar = 16 * kStep;
    Mix mix(kBars * kBar, true);

    const std::array<Chord, kBars> chords = {{{0, false},
                                              {9, true},
                                              {5, false},
                                              {7, false},
                                              {0, false},
                                              {9, true},
                                              {5, false},
                                              {7, false},
                                              {9, true},
                                              {5, false},
                                              {0, false},
                                              {7, false}}};
    constexpr std::string_view kMelody = "E5:6 D5:2 C5:4 G4:4 | A4:4 C5:4 E5:6 D5:2 | A4:4 C5:4 F5:6 E5:2 | "
                                         "D5:8 B4:4 G4:4 | E5:6 D5:2 C5:4 E5:4 | A5:6 G5:2 E5:8 | "
                                         "F5:4 E5:4 C5:4 A4:4 | B4:6 C5:2 D5:8 | C5:4 E5:4 A5:6 G5:2 | "
                                         "F5:6 E5:2 C5:8 | G5:6 E5:2 C5:4 E5:4 | D5:12 r:4";

    for (int bar = 0; bar < kBars; ++bar) {
        const Chord& chord = chords[static_cast<std::size_t>(bar)];
        const double t0 = bar * kBar;
        const auto tones = chord.tones();

        for (const int pc : tones)
            pad(mix, t0, kBar, placeIn(pc, 53), Route{0.055f, 0.0f, 0.0f, 0.45f});
        pad(mix, t0, kBar, placeIn(tones[1], 53) + 12, Route{0.03f, 0.0f, 0.0f, 0.45f});

        // Rolling arpeggio over root, third, fifth and octave.
        std::array<int, 4> arp = {placeIn(tones[0], 55), placeIn(tones[1], 55), placeIn(tones[2], 55), 0};
        std::sort(arp.begin(), arp.begin() + 3);
        arp[3] = arp[0] + 12;
        constexpr std::array<int, 8> kPattern = {0, 1, 2, 3, 2, 1, 2, 1};
        for (int i = 0; i < 8; ++i) {
            const float accent = (i % 2 == 0) ? 0.13f : 0.10f;
            pluck(mix, t0 + i * 2 * kStep,
                  arp[static_cast<std::size_t>(kPattern[static_cast<std::size_t>(i)])], 0.42, 1.4,
                  Route{accent, i % 2 == 0 ? -0.35f : 0.35f, 0.3f, 0.3f});
        }

        // Soft bass: root, a pickup on the root, then the fifth.
        const int root = placeIn(chord.root, 36);
        bass(mix, t0, 5.6 * kStep, root, 0.2, Route{0.34f, 0.0f, 0.0f, 0.05f});
        bass(mix, t0 + 6 * kStep, 1.6 * kStep, root, 0.2, Route{0.26f, 0.0f, 0.0f, 0.05f});
        bass(mix, t0 + 8 * kStep, 7.5 * kStep, root + 7, 0.2, Route{0.30f, 0.0f, 0.0f, 0.05f});

        // A quiet shaker keeps the pulse without turning the menu into a dance floor.
        for (int i = 0; i < 8; ++i) {
            const auto seed = static_cast<std::uint32_t>(1000 + bar * 16 + i);
            hat(mix, t0 + i * 2 * kStep, i % 2 == 1 ? 0.2f : 0.1f, 0.035, 0.3f, seed);
        }
    }

    const Adsr leadEnv{0.03, 0.35, 0.7, 0.22};
    for (const ScoreNote& n : parseLine(kMelody, kBars))
        lead(mix, n.step * kStep, n.length * kStep * 0.92, n.midi, softTable(), leadEnv, 4500.0,
             Route{0.30f, 0.05f, 0.32f, 0.35f});

    return mix.finish(3 * kStep, 0.35, 0.7);
}

/// In-level tune: 135 BPM in D major, I-V-vi-IV twice then vi-IV-I-V twice, 16 bars (about 28.4 s).
Stereo gameMusic2() {
    constexpr double kStep = 60.0 / 135.0 / 4.0;
    constexpr int kBars = 16;
    constexpr double kBar = 16 * kStep;
    Mix mix(kBars * kBar, true);

    constexpr Chord kD{2, false};
    constexpr Chord kA{9, false};
    constexpr Chord kBm{11, true};
    constexpr Chord kG{7, false};
    const std::array<Chord, kBars> chords = {kD,  kA, kBm, kG, kD,  kA, kBm, kG,
                                             kBm, kG, kD,  kA, kBm, kG, kD,  kA};
    constexpr std::string_view kMelody =
        "F#5:2 A5:2 r:2 A5:2 B5:2 A5:2 F#5:2 D5:2 | E5:2 E5:2 r:2 E5:2 F#5:2 E5:2 C#5:4 | "
        "D5:2 F#5:2 r:2 F#5:2 B5:2 A5:2 F#5:2 D5:2 | G5:4 F#5:2 E5:2 D5:8 | "
        "F#5:2 A5:2 r:2 A5:2 B5:2 A5:2 F#5:2 D5:2 | E5:2 E5:2 r:2 E5:2 F#5:2 E5:2 C#5:4 | "
        "D5:2 F#5:2 r:2 F#5:2 B5:2 A5:2 F#5:2 D5:2 | E5:2 F#5:2 G5:2 A5:2 B5:4 A5:4 | "
        "B5:4 A5:2 F#5:2 r:2 F#5:2 A5:2 B5:2 | D6:4 B5:2 G5:2 r:2 G5:2 A5:2 B5:2 | "
        "A5:4 F#5:2 D5:2 r:2 D5:2 E5:2 F#5:2 | E5:6 C#5:2 A4:4 r:4 | "
        "B5:4 A5:2 F#5:2 r:2 F#5:2 A5:2 B5:2 | D6:4 B5:2 G5:2 r:2 G5:2 A5:2 B5:2 | "
        "A5:2 B5:2 A5:2 F#5:2 D5:2 E5:2 F#5:2 A5:2 | E5:4 C#5:2 A4:2 C#5:4 E5:4";

    for (int bar = 0; bar < kBars; ++bar) {
        const Chord& chord = chords[static_cast<std::size_t>(bar)];
        const double t0 = bar * kBar;
        const auto tones = chord.tones();
        const bool fillBar = bar % 8 == 7;

        // Drums: kick on 1, 3 and the "and" of 3; snare on the backbeat; eighth hats, offbeats open.
        for (const int step : {0, 8, 10}) {
            kick(mix, t0 + step * kStep, step == 10 ? 0.42f : 0.55f);
            mix.duckAt(t0 + step * kStep, step == 10 ? 0.25 : 0.4);
        }
        const auto seed = static_cast<std::uint32_t>(5000 + bar * 32);
        snare(mix, t0 + 4 * kStep, 0.3f, seed + 1);
        snare(mix, t0 + 12 * kStep, 0.3f, seed + 2);
        if (fillBar) {
            snare(mix, t0 + 13 * kStep, 0.12f, seed + 3);
            snare(mix, t0 + 14 * kStep, 0.2f, seed + 4);
            snare(mix, t0 + 15 * kStep, 0.26f, seed + 5);
        }
        for (int i = 0; i < 8; ++i) {
            const bool off = i % 2 == 1;
            hat(mix, t0 + i * 2 * kStep, off ? 0.12f : 0.07f, off ? 0.05 : 0.022, 0.25f,
                seed + 10 + static_cast<std::uint32_t>(i));
        }
        hat(mix, t0 + 15 * kStep, 0.03f, 0.018, 0.25f, seed + 20);

        // Driving eighth-note bass with octave hops.
        const int root = placeIn(chord.root, 36);
        constexpr std::array<int, 8> kBassPattern = {0, 0, 12, 0, 0, 0, 12, 0};
        for (int i = 0; i < 8; ++i)
            bass(mix, t0 + i * 2 * kStep, 1.7 * kStep, root + kBassPattern[static_cast<std::size_t>(i)], 0.85,
                 Route{i % 2 == 0 ? 0.36f : 0.3f, 0.0f, 0.0f, 0.0f, true});

        // Offbeat chord stabs, voiced close together so the chords move smoothly.
        for (const int step : {2, 6, 10, 14}) {
            for (const int pc : tones)
                pluck(mix, t0 + step * kStep, placeIn(pc, 60), 0.09, 1.0,
                      Route{0.06f, step % 4 == 2 ? -0.4f : 0.4f, 0.12f, 0.25f, true});
        }

        for (const int pc : tones)
            pad(mix, t0, kBar, placeIn(pc, 50), Route{0.035f, 0.0f, 0.0f, 0.4f, true});
    }

    const Adsr leadEnv{0.006, 0.12, 0.6, 0.08};
    for (const ScoreNote& n : parseLine(kMelody, kBars))
        lead(mix, n.step * kStep, n.length * kStep * 0.85, n.midi, leadTable(), leadEnv, 5000.0,
             Route{0.2f, -0.05f, 0.28f, 0.2f});

    return mix.finish(3 * kStep, 0.3, 0.5);
}

// --- effects ----------------------------------------------------------------------------------------

/// Single-channel mix for the effects: no echo (unless asked) and no looping.
Stereo monoOf(const Stereo& s) {
    Stereo out(s.l.size());
    for (std::size_t i = 0; i < s.l.size(); ++i) {
        const float m = 0.7071f * (s.l[i] + s.r[i]);
        out.l[i] = m;
        out.r[i] = m;
    }
    return out;
}

Stereo buttonSound() {
    constexpr double kLength = 0.075;
    Mix mix(kLength, false);
    Rng rng(0xb077);
    double phase = 0.0;
    LowPass tickLp;
    // A bubble-like pop: the pitch bends up quickly, which also reads as "picked up" when played higher.
    mix.voice(0.0, kLength, Route{}, [=](double t) mutable {
        const double f = 620.0 * (1.0 + 0.45 * (1.0 - std::exp(-t / 0.012)));
        phase += f / kRate;
        const double amp = std::min(1.0, t / 0.0015) * std::exp(-t / 0.02);
        const double body = std::sin(kTwoPi * phase) + 0.15 * std::sin(2.0 * kTwoPi * phase);
        const double tick = tickLp.process(rng.noise(), 4000.0) * std::exp(-t / 0.0012) * 0.25;
        return static_cast<float>(amp * body + tick);
    });
    return monoOf(mix.finish(0.05, 0.0, 0.0));
}

Stereo levelWonSound() {
    constexpr double kLength = 1.1;
    Mix mix(kLength, false);
    // Up a C major chord, then a quiet sparkle an octave above the top note.
    constexpr std::array<std::pair<double, int>, 6> kNotes = {
        {{0.0, 72}, {0.085, 76}, {0.17, 79}, {0.255, 84}, {0.34, 91}, {0.40, 96}}};
    for (std::size_t i = 0; i < kNotes.size(); ++i) {
        const auto [start, midi] = kNotes[i];
        const bool sparkle = i >= 4;
        const bool last = i == 3;
        const double decay = sparkle ? 0.12 : (last ? 0.34 : 0.26);
        const float level = sparkle ? 0.12f : (last ? 0.34f : 0.28f);
        pluck(mix, start, midi, decay, sparkle ? 0.6 : 1.8, Route{level, 0.0f, 0.25f, 0.25f});
        // A sine an octave up gives the chime its glassy top.
        const double f = 2.0 * midiToHz(midi);
        double phase = 0.0;
        mix.voice(start, std::min(0.8, 5.0 * decay), Route{level * 0.25f, 0.0f, 0.25f, 0.3f},
                  [=](double t) mutable {
                      phase += f / kRate;
                      return static_cast<float>(std::sin(kTwoPi * phase) * std::min(1.0, t / 0.002) *
                                                std::exp(-t / (0.6 * decay)));
                  });
    }
    return monoOf(mix.finish(0.11, 0.25, 0.3));
}

Stereo crushSound() {
    constexpr double kLength = 0.6;
    Mix mix(kLength, false);
    double phase = 0.0;
    mix.voice(0.0, kLength, Route{0.9f}, [=](double t) mutable {
        const double f = 42.0 + 95.0 * std::exp(-t / 0.06);
        phase += f / kRate;
        const double amp = std::min(1.0, t / 0.002) * std::exp(-t / 0.16);
        return static_cast<float>(std::tanh(1.6 * std::sin(kTwoPi * phase)) * amp);
    });
    Rng burstRng(0xc4a5);
    LowPass burstLp;
    mix.voice(0.0, kLength, Route{0.6f, 0.0f, 0.0f, 0.15f}, [=](double t) mutable {
        const double cutoff = 280.0 + 3600.0 * std::exp(-t / 0.05);
        const double amp = std::min(1.0, t / 0.001) * std::exp(-t / 0.09);
        return static_cast<float>(burstLp.process(burstRng.noise(), cutoff) * amp);
    });
    // Metal crumpling: band-passed noise chopped into random grains.
    Rng grainRng(0x6a1e);
    Rng crunchRng(0x3b7d);
    LowPass crunchLp;
    HighPass crunchHp(1100.0);
    float grain = 0.0f;
    double nextGrain = 0.0;
    mix.voice(0.01, 0.25, Route{0.35f, 0.0f, 0.0f, 0.2f}, [=](double t) mutable {
        if (t >= nextGrain) {
            grain = 0.3f + 0.7f * grainRng.unit();
            nextGrain = t + 0.004 + 0.01 * grainRng.unit();
        }
        const double gate = std::min(1.0, (nextGrain - t) / 0.002);
        const double amp = std::min(1.0, t / 0.002) * std::exp(-t / 0.07);
        const float n = crunchHp.process(crunchLp.process(crunchRng.noise(), 3500.0));
        return static_cast<float>(n * grain * gate * amp);
    });
    return monoOf(mix.finish(0.05, 0.0, 0.25));
}

Stereo explosion() {
    constexpr double kLength = 0.32;
    Mix mix(kLength, false);
    Rng rng(0xe8b1);
    LowPass lp;
    mix.voice(0.0, kLength, Route{0.8f}, [=](double t) mutable {
        const double cutoff = 450.0 + 5200.0 * std::exp(-t / 0.03);
        const double amp = std::min(1.0, t / 0.001) * std::exp(-t / 0.065);
        return static_cast<float>(lp.process(rng.noise(), cutoff) * amp);
    });
    double phase = 0.0;
    mix.voice(0.0, kLength, Route{0.6f}, [=](double t) mutable {
        const double f = 55.0 + 120.0 * std::exp(-t / 0.03);
        phase += f / kRate;
        const double amp = std::min(1.0, t / 0.0015) * std::exp(-t / 0.05);
        return static_cast<float>(std::sin(kTwoPi * phase) * amp);
    });
    return monoOf(mix.finish(0.05, 0.0, 0.0));
}

// --- mastering and output ---------------------------------------------------------------------------

/// Removes DC, rounds off peaks with a soft knee and sets the final peak level.
/// Every stage is either stateless or swept round the loop, so mastering cannot open a seam.
void master(Stereo& s, double peakDb, bool loop, double fadeOutSeconds) {
    for (std::vector<float>* ch : {&s.l, &s.r}) {
        HighPass dc(18.0);
        sweep(ch->size(), loop, [&](std::size_t i, bool keep) {
            const float y = dc.process((*ch)[i]);
            if (keep) (*ch)[i] = y;
        });
    }
    const auto peakOf = [&s] {
        float peak = 1e-9f;
        for (const std::vector<float>* ch : {&s.l, &s.r})
            for (const float x : *ch)
                peak = std::max(peak, std::abs(x));
        return peak;
    };
    // Drive so the loudest moment sits just inside the knee's curve: only the peaks get rounded.
    const float drive = 1.0f / peakOf();
    constexpr float kKnee = 0.6f;
    for (std::vector<float>* ch : {&s.l, &s.r}) {
        for (float& x : *ch) {
            const float a = std::abs(x * drive);
            const float y = a < kKnee ? a : kKnee + (1.0f - kKnee) * std::tanh((a - kKnee) / (1.0f - kKnee));
            x = std::copysign(y, x);
        }
    }
    const auto gain = static_cast<float>(dbToGain(peakDb)) / peakOf();
    for (std::vector<float>* ch : {&s.l, &s.r})
        for (float& x : *ch)
            x *= gain;
    if (!loop) {
        // One-shots start and end on silence: a 1 ms fade-in, quicker than any attack, and a fade-out
        // that lets a ringing tail die away instead of being cut.
        const std::size_t n = s.l.size();
        const std::size_t fadeIn = std::min<std::size_t>(n / 4, secondsToSamples(0.001));
        const std::size_t fadeOut = std::min<std::size_t>(n / 2, secondsToSamples(fadeOutSeconds));
        for (std::vector<float>* ch : {&s.l, &s.r}) {
            for (std::size_t i = 0; i < fadeIn; ++i)
                (*ch)[i] *= static_cast<float>(i) / static_cast<float>(fadeIn);
            for (std::size_t i = 0; i < fadeOut; ++i) {
                const double u = static_cast<double>(i) / static_cast<double>(fadeOut);
                (*ch)[n - 1 - i] *= static_cast<float>(0.5 - 0.5 * std::cos(std::numbers::pi * u));
            }
        }
    }
}

void putLe(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xffu));
}

/// Writes 16-bit PCM WAV next to the target and renames it into place, so a failed run never
/// leaves a half-written clip where the game would load it.
bool writeWav(const std::filesystem::path& path, const Stereo& s, int channels) {
    const std::size_t frames = s.l.size();
    const auto dataBytes = static_cast<std::uint32_t>(frames * static_cast<std::size_t>(channels) * 2);
    std::string bytes;
    bytes.reserve(44 + static_cast<std::size_t>(dataBytes));
    bytes += "RIFF";
    putLe(bytes, 36 + dataBytes, 4);
    bytes += "WAVEfmt ";
    putLe(bytes, 16, 4);
    putLe(bytes, 1, 2); // PCM
    putLe(bytes, static_cast<std::uint32_t>(channels), 2);
    putLe(bytes, kRate, 4);
    putLe(bytes, static_cast<std::uint32_t>(kRate * channels * 2), 4);
    putLe(bytes, static_cast<std::uint32_t>(channels * 2), 2);
    putLe(bytes, 16, 2);
    bytes += "data";
    putLe(bytes, dataBytes, 4);
    bytes.resize(44 + static_cast<std::size_t>(dataBytes));
    char* out = bytes.data() + 44;
    for (std::size_t i = 0; i < frames; ++i) {
        for (int c = 0; c < channels; ++c) {
            const float x = c == 0 ? s.l[i] : s.r[i];
            const float scaled = std::clamp(x * 32767.0f, -32768.0f, 32767.0f);
            const auto v = static_cast<std::uint32_t>(
                static_cast<std::int32_t>(scaled < 0.0f ? scaled - 0.5f : scaled + 0.5f));
            *out++ = static_cast<char>(v & 0xffu);
            *out++ = static_cast<char>((v >> 8) & 0xffu);
        }
    }

    std::filesystem::path temp = path;
    temp += ".tmp";
    {
        std::ofstream file(temp, std::ios::binary | std::ios::trunc);
        if (!file) {
            std::cerr << "towsmash_soundgen: cannot create " << temp.string() << ": " << std::strerror(errno)
                      << "\n";
            return false;
        }
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!file.flush()) {
            std::cerr << "towsmash_soundgen: writing " << temp.string() << " failed (disk full?)\n";
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temp, path, ec);
    if (ec) {
        std::cerr << "towsmash_soundgen: cannot move " << temp.string() << " to " << path.string() << ": "
                  << ec.message() << "\n";
        std::filesystem::remove(temp, ec);
        return false;
    }
    return true;
}

struct Clip {
    const char* name;
    Stereo (*make)();
    double peakDb;
    double fadeOut; ///< seconds of fade at the end of a one-shot
    bool loop;
    int channels;
};

} // namespace

bool soundgen::writeClips(const std::filesystem::path& outDir) {
    std::error_code ec;
    std::filesystem::create_directories(outDir, ec);
    if (ec || !std::filesystem::is_directory(outDir, ec)) {
        std::cerr << "towsmash_soundgen: cannot create output directory " << outDir.string()
                  << (ec ? ": " + ec.message() : std::string()) << "\n";
        return false;
    }

    // The menu tune sits under the interface, so it is mastered lower than the rest; explosions come
    // in bursts when a chain of enemies goes, so they are quieter too.
    const std::array<Clip, 6> clips = {{{"GameMusic", gameMusic, -3.0, 0.0, true, 2},
                                        {"GameMusic2", gameMusic2, -1.0, 0.0, true, 2},
                                        {"ButtonSound", buttonSound, -1.0, 0.02, false, 1},
                                        {"LevelWonSound", levelWonSound, -1.0, 0.3, false, 1},
                                        {"CrushSound", crushSound, -1.0, 0.1, false, 1},
                                        {"Explosion", explosion, -4.0, 0.05, false, 1}}};
    for (const Clip& clip : clips) {
        try {
            Stereo sound = clip.make();
            master(sound, clip.peakDb, clip.loop, clip.fadeOut);
            if (!writeWav(outDir / (std::string(clip.name) + ".wav"), sound, clip.channels)) return false;
        } catch (const std::exception& e) {
            std::cerr << "towsmash_soundgen: cannot make " << clip.name << ": " << e.what() << "\n";
            return false;
        }
    }
    return true;
}
