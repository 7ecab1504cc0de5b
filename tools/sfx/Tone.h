#pragma once
// One voice of a sound: an oscillator or noise, its pitch over time (sweep, arpeggio,
// vibrato), a filter and an envelope. Sounds are sums of tones.

#include <vector>

namespace Sfx {

enum class Wave { Sine, Triangle, Square, Saw, Noise, Bell };

struct Envelope {
    double attack = 0.004;  // seconds to full level
    double decay = 0.05;    // seconds from full level down to `sustain`
    double sustain = 0.7;   // level held until the release
    double release = 0.08;  // seconds to silence after the tone's length
};

struct Tone {
    Wave wave = Wave::Sine;
    double start = 0.0;   // seconds into the sound
    double length = 0.1;  // seconds before the release begins
    double gain = 1.0;
    Envelope env;

    double freq = 440.0;   // Hz at the start (for noise: how often it changes value)
    double freqEnd = 0.0;  // Hz at the end of `length`, 0 for a steady pitch
    // Semitone steps cycled every `arpStep` seconds, on top of the sweep.
    std::vector<int> arpeggio;
    double arpStep = 0.06;
    double vibratoHz = 0.0;
    double vibratoCents = 0.0;
    double duty = 0.5;         // square waves
    double detuneCents = 0.0;  // a second voice this far above, for width
    // One-pole filters (Hz, 0 off); the low-pass moves to `lowpassEnd` over the tone.
    double lowpass = 0.0;
    double lowpassEnd = 0.0;
    double highpass = 0.0;
    unsigned seed = 1;  // noise
};

}  // namespace Sfx
