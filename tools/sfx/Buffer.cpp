/*
 * Synthesizes sound effects into one channel of float samples. Add renders a tone sample by
 * sample, bending its pitch first, then running the oscillator, the filters and the envelope, and
 * sums the result onto what the buffer already holds. Mix lays one buffer over another in the same
 * additive way, and neither limits the sum. The remaining methods measure or finish the whole
 * buffer in place. Level works from the samples as they are when it is called, so later mixing,
 * filtering or fading shifts the levels it set.
 */
#include "tools/sfx/Buffer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Sfx {
namespace {
constexpr double kTau = 6.283185307179586;

// Band-limited steps (PolyBLEP): square and saw waves without the aliasing whistle a naive
// step makes at these sample rates.
double Blep(double t, double dt) {
    // Just after a step the correction runs from -1 at t = 0 up to 0 at t = dt. A square wave's +1
    // thus starts at 0, halfway up the jump.
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    // Just before the wrap it climbs from 0 to +1, which meets the other half at the middle of the
    // jump.
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

double EnvelopeLevel(const Tone& tone, double t) {
    const Sfx::Envelope& e = tone.env;
    auto held = [&](double x) {
        if (x < e.attack) {
            double a = x / e.attack;
            return a * a * (3.0 - 2.0 * a);  // smooth start: no corner at the top
        }
        // With no decay, d = 10 leaves exp(-40) of the drop, so the level is practically at
        // sustain at once. Otherwise about 2% of the drop is left when the decay time is over.
        double d = e.decay > 0.0 ? (x - e.attack) / e.decay : 10.0;
        return e.sustain + (1.0 - e.sustain) * std::exp(-4.0 * d);
    };
    if (t < tone.length) return held(t);
    if (e.release <= 0.0) return 0.0;
    double r = (t - tone.length) / e.release;
    if (r >= 1.0) return 0.0;
    // The release starts from the level reached at the tone's end, even in mid-attack, so there is
    // no jump. Halfway through it, a quarter of that level is left.
    return held(tone.length) * (1.0 - r) * (1.0 - r);
}

class Oscillator {
public:
    // Setting the low bit keeps the state from being zero, where xorshift would stay forever.
    // Seeds 2 and 3 therefore give the same noise.
    Oscillator(Wave wave, double duty, unsigned seed) : wave_(wave), duty_(duty), rng_(seed | 1u) {}

    double Next(double freq, double rate, double t) {
        // A step of at most half a cycle keeps the pitch at or below half the sample rate.
        double dt = std::min(freq / rate, 0.5);
        double p = phase_;
        phase_ += dt;
        if (phase_ >= 1.0) {
            phase_ -= std::floor(phase_);
            // Noise gets its pitch from how often a new value is drawn, once per cycle. Until the
            // first wrap it is silent, as held_ starts at 0.
            if (wave_ == Wave::Noise) held_ = Random();
        }
        total_ += dt;
        switch (wave_) {
            case Wave::Sine:
                return std::sin(kTau * p);
            case Wave::Triangle:
                return 1.0 - 4.0 * std::fabs(p - 0.5);
            case Wave::Saw:
                return 2.0 * p - 1.0 - Blep(p, dt);
            case Wave::Square: {
                double v = p < duty_ ? 1.0 : -1.0;
                // The second correction sits on the falling edge: with duty 0.25 its phase is 0 at
                // p = 0.25.
                return v + Blep(p, dt) - Blep(std::fmod(p + 1.0 - duty_, 1.0), dt);
            }
            case Wave::Noise:
                // The capped step can renew the held value only every second sample, so full-band
                // noise is chosen by the uncapped frequency.
                return freq >= rate ? Random() : held_;
            case Wave::Bell:
                // Inharmonic partials that die away faster than the fundamental.
                return std::sin(kTau * total_) +
                       0.45 * std::exp(-9.0 * t) * std::sin(kTau * 2.756 * total_) +
                       0.25 * std::exp(-16.0 * t) * std::sin(kTau * 5.404 * total_);
        }
        return 0.0;
    }

private:
    double Random() {
        // xorshift32: the same noise on every run and machine.
        rng_ ^= rng_ << 13;
        rng_ ^= rng_ >> 17;
        rng_ ^= rng_ << 5;
        return double(rng_) / 2147483647.5 - 1.0;
    }
    Wave wave_;
    double duty_;
    uint32_t rng_;
    double phase_ = 0.0;
    double total_ = 0.0;  // unwrapped phase, for the bell's partials
    double held_ = 0.0;
};
}  // namespace

Buffer::Buffer(int rate, double seconds)
    : rate_(rate), samples_(size_t(std::lround(seconds * rate)), 0.0f) {}

void Buffer::Add(const Tone& tone) {
    Oscillator a(tone.wave, tone.duty, tone.seed);
    // A different seed gives the detuned voice its own noise instead of a copy of the first.
    Oscillator b(tone.wave, tone.duty, tone.seed * 7919u + 13u);
    const double detune = std::pow(2.0, tone.detuneCents / 1200.0);
    const double total = tone.length + tone.env.release;
    const size_t first = size_t(std::lround(tone.start * rate_));
    const size_t count = size_t(std::lround(total * rate_));
    double low = 0.0, high = 0.0;
    for (size_t i = 0; i < count && first + i < samples_.size(); ++i) {
        double t = double(i) / rate_;
        // Glides finish at the tone's length, and the release holds the final pitch and cutoff.
        double along = tone.length > 0.0 ? std::min(t / tone.length, 1.0) : 1.0;
        double f = tone.freq;
        // The glide is even in octaves, not in hertz: from 400 to 800 it passes 566 halfway.
        if (tone.freqEnd > 0.0) f *= std::pow(tone.freqEnd / tone.freq, along);
        if (!tone.arpeggio.empty()) {
            // Needs an arpStep above zero. With 0.05 and three notes, t = 0.12 picks note 2 and t
            // = 0.16 is back at note 0.
            size_t step = size_t(t / tone.arpStep) % tone.arpeggio.size();
            f *= std::pow(2.0, tone.arpeggio[step] / 12.0);
        }
        if (tone.vibratoHz > 0.0)
            f *= std::pow(2.0, tone.vibratoCents / 1200.0 * std::sin(kTau * tone.vibratoHz * t));
        double v = a.Next(f, rate_, t);
        if (tone.detuneCents != 0.0) v = 0.5 * (v + b.Next(f * detune, rate_, t));
        if (tone.lowpass > 0.0) {
            double fc = tone.lowpass;
            if (tone.lowpassEnd > 0.0) fc *= std::pow(tone.lowpassEnd / tone.lowpass, along);
            // One-pole filter: this factor stays below 1 for any cutoff, so the filter cannot run
            // away. It is worked out per sample because the cutoff may glide.
            low += (1.0 - std::exp(-kTau * fc / rate_)) * (v - low);
            v = low;
        }
        if (tone.highpass > 0.0) {
            high += (1.0 - std::exp(-kTau * tone.highpass / rate_)) * (v - high);
            v -= high;
        }
        samples_[first + i] += float(v * tone.gain * EnvelopeLevel(tone, t));
    }
}

// Samples are copied across without resampling, so both buffers need the same rate. With wrap, 4
// samples placed at index 8 of a 10-sample buffer land on 8, 9, 0 and 1; without it the last two
// are dropped.
void Buffer::Mix(const Buffer& other, double at, double gain, bool wrap) {
    size_t first = size_t(std::lround(at * rate_));
    for (size_t i = 0; i < other.samples_.size(); ++i) {
        size_t j = first + i;
        if (j >= samples_.size()) {
            if (!wrap || samples_.empty()) break;
            j %= samples_.size();
        }
        samples_[j] += float(other.samples_[i] * gain);
    }
}

void Buffer::RemoveDc() {
    double a = 1.0 - std::exp(-kTau * 20.0 / rate_);
    double low = 0.0;
    for (float& s : samples_) {
        // Follows the content below about 20 Hz, which is then subtracted. It starts at 0, so a
        // constant offset fades out rather than vanishing at the first sample.
        low += a * (s - low);
        s = float(s - low);
    }
}

double Buffer::LoudestRmsDb() const {
    size_t window = size_t(rate_ / 10);
    double best = 0.0, sum = 0.0;
    for (size_t i = 0; i < samples_.size(); ++i) {
        sum += double(samples_[i]) * samples_[i];
        if (i >= window) sum -= double(samples_[i - window]) * samples_[i - window];
        // Until a full tenth of a second has passed, the mean covers just the samples so far, so
        // short sounds are not diluted by missing ones.
        size_t n = std::min(i + 1, window);
        best = std::max(best, sum / double(n));
    }
    // The floor keeps the logarithm finite: silence reads as -120 dB.
    return 10.0 * std::log10(std::max(best, 1e-12));
}

double Buffer::PeakDb() const {
    float peak = 0.0f;
    for (float s : samples_) peak = std::max(peak, std::fabs(s));
    return 20.0 * std::log10(std::max(double(peak), 1e-9));
}

void Buffer::Level(double rmsDb, double peakDb) {
    double gainDb = rmsDb - LoudestRmsDb();
    // The smaller gain wins. At -30 dB RMS and -10 dB peak, targets of -18 and -3 ask for +12 and
    // +7, so +7 is used and the RMS ends at -23.
    gainDb = std::min(gainDb, peakDb - PeakDb());
    float g = float(std::pow(10.0, gainDb / 20.0));
    for (float& s : samples_) s *= g;
}

void Buffer::FadeEnds(double inMs, double outMs) {
    size_t in = std::min(samples_.size(), size_t(inMs * rate_ / 1000.0));
    size_t out = std::min(samples_.size(), size_t(outMs * rate_ / 1000.0));
    for (size_t i = 0; i < in; ++i) samples_[i] *= float(i) / float(in);
    for (size_t i = 0; i < out; ++i) samples_[samples_.size() - 1 - i] *= float(i) / float(out);
}

void Buffer::CloseLoop(double ms) {
    // At most half the buffer, so head and tail never overlap. With 1000 samples and n = 100,
    // samples 900 to 999 are blended into 0 to 99 and 900 remain; sample 899 is then followed by
    // nearly the old sample 900.
    size_t n = std::min(samples_.size() / 2, size_t(ms * rate_ / 1000.0));
    size_t keep = samples_.size() - n;
    for (size_t i = 0; i < n; ++i) {
        // Equal-power crossfade: the tail fades out over the head fading in.
        double x = (double(i) + 0.5) / double(n);
        samples_[i] = float(samples_[i] * std::sin(x * kTau / 4.0) +
                            samples_[keep + i] * std::cos(x * kTau / 4.0));
    }
    samples_.resize(keep);
}

}  // namespace Sfx
