/*
 * Defines each sound as a sum of tones and turns it into finished samples. The effect functions
 * add tones at fixed times to the buffer they are given, while the two music functions hand a
 * table of chords to a shared composer. The recipe table ties each function to a name, a length
 * and a level. Render sizes a buffer from the recipe, runs its function, then applies the clean-up
 * steps in an order that matters.
 */
#include "tools/sfx/SoundBook.h"

#include <cmath>

namespace Sfx {
namespace {

// Equal temperament from MIDI note numbers: 60 is middle C, 69 the A at 440 Hz.
double Hz(int note) {
    // Twelve notes double the frequency: 81 gives 880 Hz and 60 about 261.6 Hz.
    return 440.0 * std::pow(2.0, (note - 69) / 12.0);
}

// Fields not set here keep the defaults of Tone: steady pitch, filters off, no arpeggio or
// vibrato. Callers change what they need before they add the tone. For noise, `freq` is how often
// the value changes, not a pitch.
Tone Make(Wave wave, double start, double length, double freq, double gain) {
    Tone t;
    t.wave = wave;
    t.start = start;
    t.length = length;
    t.freq = freq;
    t.gain = gain;
    return t;
}

Envelope Env(double attack, double decay, double sustain, double release) {
    return {attack, decay, sustain, release};
}

// [SECTION] Effects

void TapStart(Buffer& b) {
    // The sweep climbs an octave, from about 523 to 1047 Hz, over the tone's 0.07 s. The ding
    // below starts at 0.07, just as the sweep arrives.
    Tone blip = Make(Wave::Square, 0.0, 0.07, Hz(72), 0.35);
    blip.freqEnd = Hz(84);
    blip.duty = 0.25;
    blip.lowpass = 4500;
    blip.env = Env(0.003, 0.04, 0.6, 0.06);
    b.Add(blip);
    // 22050 equals kRate, so the noise takes a new value for each sample. The low-pass opening
    // from 600 to 5000 Hz makes the rise, as noise has no pitch to sweep.
    Tone whoosh = Make(Wave::Noise, 0.0, 0.18, 22050, 0.3);
    whoosh.lowpass = 600;
    whoosh.lowpassEnd = 5000;
    whoosh.highpass = 300;
    whoosh.env = Env(0.08, 0.1, 0.5, 0.12);
    b.Add(whoosh);
    Tone ding = Make(Wave::Bell, 0.07, 0.05, Hz(88), 0.35);
    ding.env = Env(0.002, 0.1, 0.3, 0.2);
    b.Add(ding);
}

void Button(Buffer& b) {
    // A tone sounds for its length plus its release: 0.018 + 0.045 = 0.063 s, which fits the
    // recipe's 0.08 s. Lengthening either means checking `seconds` in the table too.
    Tone pop = Make(Wave::Sine, 0.0, 0.018, Hz(81), 0.8);
    pop.freqEnd = Hz(74);
    pop.env = Env(0.0015, 0.015, 0.4, 0.045);
    b.Add(pop);
    Tone click = Make(Wave::Triangle, 0.0, 0.006, Hz(91), 0.25);
    click.env = Env(0.001, 0.005, 0.3, 0.015);
    b.Add(click);
}

void SkirtPiece(Buffer& b) {
    Tone pling = Make(Wave::Triangle, 0.0, 0.12, Hz(79), 0.6);
    // The steps are semitones over the base note: 79, then 86, a fifth higher.
    pling.arpeggio = {0, 7};
    pling.arpStep = 0.05;
    pling.env = Env(0.004, 0.08, 0.5, 0.18);
    b.Add(pling);
    // Starts at 0.05, together with the arpeggio's second step. Keep it equal to `arpStep` if that
    // changes.
    Tone shine = Make(Wave::Sine, 0.05, 0.07, Hz(98), 0.15);
    shine.env = Env(0.003, 0.05, 0.4, 0.12);
    b.Add(shine);
    Tone puff = Make(Wave::Noise, 0.0, 0.04, 22050, 0.2);
    puff.lowpass = 2500;
    puff.env = Env(0.004, 0.03, 0.3, 0.06);
    b.Add(puff);
}

void Gem(Buffer& b) {
    Tone chime = Make(Wave::Bell, 0.0, 0.11, Hz(83), 0.6);
    chime.arpeggio = {0, 5};
    chime.arpStep = 0.065;
    chime.env = Env(0.002, 0.1, 0.45, 0.26);
    b.Add(chime);
    // Enters with the chime's second note, at one `arpStep`.
    Tone air = Make(Wave::Sine, 0.065, 0.05, Hz(100), 0.12);
    air.env = Env(0.002, 0.05, 0.3, 0.15);
    b.Add(air);
}

void Cutter(Buffer& b) {
    // The falling low-pass dulls the noise while the pitch of the two tones below drops, so all
    // three layers sink together.
    Tone shred = Make(Wave::Noise, 0.0, 0.12, 22050, 0.9);
    shred.lowpass = 7000;
    shred.lowpassEnd = 1200;
    shred.env = Env(0.002, 0.08, 0.5, 0.2);
    b.Add(shred);
    Tone rip = Make(Wave::Saw, 0.0, 0.18, 320, 0.45);
    rip.freqEnd = 85;
    rip.lowpass = 2600;
    rip.vibratoHz = 28;
    rip.vibratoCents = 60;
    rip.env = Env(0.002, 0.1, 0.6, 0.12);
    b.Add(rip);
    Tone thud = Make(Wave::Square, 0.0, 0.1, 170, 0.25);
    thud.freqEnd = 60;
    thud.duty = 0.3;
    thud.lowpass = 900;
    thud.env = Env(0.002, 0.06, 0.4, 0.1);
    b.Add(thud);
}

void BurnPad(Buffer& b) {
    // At 9000 changes a second each noise value lasts about two and a half samples, which gives a
    // coarser hiss than 22050 would.
    Tone sizzle = Make(Wave::Noise, 0.0, 0.42, 9000, 0.6);
    sizzle.highpass = 1800;
    sizzle.lowpass = 9000;
    sizzle.lowpassEnd = 3500;
    sizzle.env = Env(0.006, 0.15, 0.6, 0.22);
    b.Add(sizzle);
    Tone whump = Make(Wave::Saw, 0.0, 0.2, 120, 0.5);
    whump.freqEnd = 60;
    whump.lowpass = 500;
    whump.env = Env(0.004, 0.12, 0.4, 0.15);
    b.Add(whump);
}

void FanLift(Buffer& b) {
    Tone gust = Make(Wave::Noise, 0.0, 0.5, 22050, 1.0);
    gust.lowpass = 300;
    gust.lowpassEnd = 3200;
    gust.highpass = 120;
    // The attack takes half of the tone's 0.5 s, which makes the swell. With the release it ends
    // at 0.85 s, inside the recipe's 0.9.
    gust.env = Env(0.25, 0.2, 0.8, 0.35);
    b.Add(gust);
    Tone rise = Make(Wave::Sine, 0.05, 0.5, Hz(57), 0.18);
    rise.freqEnd = Hz(69);
    rise.vibratoHz = 6;
    rise.vibratoCents = 20;
    rise.env = Env(0.2, 0.2, 0.7, 0.3);
    b.Add(rise);
}

// A loop: every tone holds its level from the first sample to past the end; the buffer's
// last 60 ms are crossfaded into its start.
void RailGrind(Buffer& b) {
    // Full sustain means the decay has nowhere to drop, and the 1 ms attack falls inside the
    // stretch that is crossfaded. The tones last 1.0 s while the rendered buffer is 0.66 + 0.06 =
    // 0.72 s, so none of them ends inside it.
    Envelope held = Env(0.001, 0.01, 1.0, 0.0);
    Tone metal = Make(Wave::Saw, 0.0, 1.0, 220, 0.4);
    // The second voice lies near 221.8 Hz, so the two beat slowly, a little under twice a second.
    metal.detuneCents = 14;
    metal.lowpass = 1800;
    metal.vibratoHz = 9;
    metal.vibratoCents = 25;
    metal.env = held;
    b.Add(metal);
    Tone ring = Make(Wave::Square, 0.0, 1.0, 331, 0.14);
    ring.duty = 0.3;
    ring.lowpass = 2600;
    ring.env = held;
    b.Add(ring);
    Tone scrape = Make(Wave::Noise, 0.0, 1.0, 22050, 0.35);
    scrape.highpass = 1500;
    scrape.lowpass = 6000;
    scrape.env = held;
    b.Add(scrape);
}

void Hoop(Buffer& b) {
    Tone ding = Make(Wave::Bell, 0.0, 0.05, Hz(84), 0.7);
    ding.env = Env(0.002, 0.12, 0.35, 0.45);
    b.Add(ding);
    // Seven semitones above the first bell and 0.03 s later, so the two are heard as a strike and
    // its answer.
    Tone fifth = Make(Wave::Bell, 0.03, 0.05, Hz(91), 0.3);
    fifth.env = Env(0.002, 0.1, 0.3, 0.4);
    b.Add(fifth);
}

void Multiplier(Buffer& b) {
    Tone climb = Make(Wave::Square, 0.0, 0.36, Hz(72), 0.35);
    climb.duty = 0.25;
    // Six steps of 0.06 s fill the length of 0.36 s exactly, so each note plays once. The triangle
    // below uses the same steps an octave lower and must keep the same timing.
    climb.arpeggio = {0, 4, 7, 12, 16, 19};
    climb.arpStep = 0.06;
    climb.lowpass = 5000;
    climb.env = Env(0.003, 0.1, 0.7, 0.28);
    b.Add(climb);
    Tone under = Make(Wave::Triangle, 0.0, 0.36, Hz(60), 0.3);
    under.arpeggio = {0, 4, 7, 12, 16, 19};
    under.arpStep = 0.06;
    under.env = Env(0.003, 0.1, 0.7, 0.28);
    b.Add(under);
    // Comes in during the last step, note 91, and tops it with note 96.
    Tone top = Make(Wave::Bell, 0.34, 0.05, Hz(96), 0.4);
    top.env = Env(0.002, 0.1, 0.3, 0.35);
    b.Add(top);
}

void CoinCount(Buffer& b) {
    // Over after 0.01 + 0.04 = 0.05 s, within the recipe's 0.06, so ticks played in quick
    // succession stay apart.
    Tone tick = Make(Wave::Sine, 0.0, 0.01, Hz(93), 0.7);
    tick.env = Env(0.0015, 0.01, 0.4, 0.04);
    b.Add(tick);
    Tone edge = Make(Wave::Triangle, 0.0, 0.006, Hz(100), 0.2);
    edge.env = Env(0.001, 0.005, 0.3, 0.02);
    b.Add(edge);
}

void CoinFly(Buffer& b) {
    Tone chime = Make(Wave::Bell, 0.0, 0.2, Hz(88), 0.55);
    // Three steps of 0.07 s just outlast the length of 0.2 s, so the run is not repeated before
    // the release.
    chime.arpeggio = {0, 5, 12};
    chime.arpStep = 0.07;
    chime.env = Env(0.002, 0.1, 0.5, 0.25);
    b.Add(chime);
    Tone swish = Make(Wave::Noise, 0.0, 0.2, 22050, 0.14);
    swish.lowpass = 1500;
    swish.lowpassEnd = 6000;
    swish.highpass = 500;
    swish.env = Env(0.05, 0.1, 0.6, 0.15);
    b.Add(swish);
}

void Win(Buffer& b) {
    const int melody[] = {72, 76, 79};
    for (int i = 0; i < 3; ++i) {
        // Notes start every 0.13 s but sound for 0.1 + 0.05 s, so each one's release overlaps the
        // next by 0.02 s and the line stays joined.
        Tone n = Make(Wave::Square, 0.13 * i, 0.1, Hz(melody[i]), 0.3);
        n.lowpass = 3500;
        n.env = Env(0.004, 0.06, 0.7, 0.05);
        b.Add(n);
        Tone h = Make(Wave::Triangle, 0.13 * i, 0.1, Hz(melody[i] - 12), 0.35);
        h.env = n.env;
        b.Add(h);
    }
    // 0.39 is the fourth slot, 3 * 0.13, so the held note and the chord land on the beat of the
    // melody. They end at 0.39 + 0.7 + 0.5 = 1.59 s, just inside the recipe's 1.6.
    Tone last = Make(Wave::Square, 0.39, 0.7, Hz(84), 0.3);
    last.lowpass = 3500;
    last.lowpassEnd = 1800;
    last.vibratoHz = 5.5;
    last.vibratoCents = 15;
    last.env = Env(0.006, 0.2, 0.6, 0.5);
    b.Add(last);
    for (int note : {60, 64, 67}) {
        Tone chord = Make(Wave::Triangle, 0.39, 0.7, Hz(note), 0.22);
        chord.env = Env(0.01, 0.3, 0.6, 0.5);
        b.Add(chord);
    }
    Tone sparkle = Make(Wave::Bell, 0.45, 0.3, Hz(96), 0.2);
    sparkle.arpeggio = {0, 7, 12, 7};
    sparkle.arpStep = 0.08;
    sparkle.env = Env(0.002, 0.1, 0.5, 0.4);
    b.Add(sparkle);
}

void Fail(Buffer& b) {
    const int notes[] = {67, 66, 65};
    for (int i = 0; i < 3; ++i) {
        // The notes fall by a semitone every 0.22 s. The womp and the bass take the fourth slot, 3
        // * 0.22 = 0.66, and the womp carries the fall on from 64 to 62.
        Tone n = Make(Wave::Saw, 0.22 * i, 0.16, Hz(notes[i]), 0.35);
        n.lowpass = 1500;
        n.lowpassEnd = 900;
        n.env = Env(0.006, 0.08, 0.7, 0.06);
        b.Add(n);
    }
    Tone womp = Make(Wave::Saw, 0.66, 0.3, Hz(64), 0.35);
    womp.freqEnd = Hz(62);
    womp.lowpass = 1400;
    womp.lowpassEnd = 500;
    womp.vibratoHz = 6;
    womp.vibratoCents = 35;
    womp.env = Env(0.008, 0.15, 0.7, 0.3);
    b.Add(womp);
    Tone bass = Make(Wave::Triangle, 0.66, 0.3, Hz(40), 0.4);
    bass.env = Env(0.008, 0.2, 0.6, 0.3);
    b.Add(bass);
}

void UnlockRoll(Buffer& b) {
    Tone tick = Make(Wave::Square, 0.0, 0.014, Hz(88), 0.5);
    tick.duty = 0.25;
    tick.lowpass = 4000;
    tick.env = Env(0.0015, 0.01, 0.4, 0.04);
    b.Add(tick);
}

void UnlockReveal(Buffer& b) {
    for (int note : {72, 76, 79, 83}) {
        // The four voices share one slow attack and an opening low-pass, so the chord swells and
        // brightens as a whole. Each is quiet because four detuned saws add up.
        Tone pad = Make(Wave::Saw, 0.0, 0.5, Hz(note), 0.16);
        pad.detuneCents = 9;
        pad.lowpass = 1200;
        pad.lowpassEnd = 3500;
        pad.env = Env(0.25, 0.2, 0.8, 0.55);
        b.Add(pad);
    }
    Tone sparkle = Make(Wave::Bell, 0.2, 0.4, Hz(84), 0.35);
    sparkle.arpeggio = {0, 7, 12, 19, 24};
    sparkle.arpStep = 0.07;
    sparkle.env = Env(0.002, 0.1, 0.6, 0.45);
    b.Add(sparkle);
}

void PresentOpen(Buffer& b) {
    for (int i = 0; i < 3; ++i) {
        // Each burst changes value faster than the last, 3200, 4100, then 5000 times a second, so
        // the rustles get brighter.
        Tone rustle = Make(Wave::Noise, 0.075 * i, 0.045, 3200 + 900 * i, 0.45);
        rustle.highpass = 900;
        rustle.lowpass = 7000;
        // A seed of its own keeps each burst from repeating the same noise.
        rustle.seed = 11u + unsigned(i);
        rustle.env = Env(0.003, 0.03, 0.5, 0.05);
        b.Add(rustle);
    }
    Tone chime = Make(Wave::Bell, 0.22, 0.3, Hz(79), 0.5);
    chime.arpeggio = {0, 4, 7, 12};
    chime.arpStep = 0.08;
    chime.env = Env(0.002, 0.1, 0.55, 0.4);
    b.Add(chime);
}

// [SECTION] Music
//
// A loop of bars: a soft pad on each bar's chord, a bass on its root, and bells picking the
// chord's notes. Tails run over the loop's end into its start, so the loop has no seam.

struct Song {
    double bpm;
    // No chord may be empty: the composer reads its first note and divides by its size.
    std::vector<std::vector<int>> chords;  // one per bar, MIDI notes, root first
    // Eight entries fill a bar of four beats; a longer pattern would run on into the next bar.
    std::vector<int> bellPattern;          // chord-note indices per eighth note, -1 for rest
    double padGain, bassGain, bellGain;
    bool pulse;  // the run: bass on eighths, a kick and a soft hat
};

// Renders each note into a small buffer just long enough for its release, then mixes it in at its
// time with wrapping on, so the tails of the last bar sound over the first. That only joins up
// when `b` lasts exactly as many bars as there are chords; Bars gives that length to the recipes.
void Compose(Buffer& b, const Song& s) {
    const double beat = 60.0 / s.bpm;
    const double bar = 4 * beat;
    for (size_t i = 0; i < s.chords.size(); ++i) {
        const auto& chord = s.chords[i];
        const double at = bar * double(i);
        for (size_t n = 0; n < chord.size(); ++n) {
            // Even chord notes are saws and odd ones triangles. The pad is released 0.2 s before
            // the bar ends and takes 0.9 s to fade, so it overlaps the next chord by 0.7 s.
            Tone pad =
                Make(n % 2 ? Wave::Triangle : Wave::Saw, 0.0, bar - 0.2, Hz(chord[n]), s.padGain);
            pad.detuneCents = 7;
            pad.lowpass = 700;
            pad.lowpassEnd = 1100;
            pad.env = Env(0.5, 0.6, 0.75, 0.9);
            Buffer one(b.rate(), pad.length + pad.env.release);
            one.Add(pad);
            b.Mix(one, at, 1.0, true);
        }
        // Roots from 48 up drop an octave, lower ones stay: 48 becomes 36, while 45 is kept, as
        // dropping it too would take the bass down to 33.
        const int root = chord[0] - 12 * (chord[0] >= 48 ? 1 : 0);
        const int bassNotes = s.pulse ? 8 : 2;
        for (int k = 0; k < bassNotes; ++k) {
            double step = bar / bassNotes;
            // Length and release together take 0.95 of a step, so each bass note is silent before
            // the next one starts.
            Tone bass = Make(Wave::Triangle, 0.0, step * 0.6, Hz(root), s.bassGain);
            bass.lowpass = 600;
            bass.env = Env(0.01, 0.15, 0.6, step * 0.35);
            Buffer one(b.rate(), bass.length + bass.env.release);
            one.Add(bass);
            b.Mix(one, at + step * k, 1.0, true);
        }
        for (size_t k = 0; k < s.bellPattern.size(); ++k) {
            // The pattern is turned by three entries per bar, so bar 1 begins at entry 3 and bar 2
            // at entry 6. With eight entries, eight bars each start at a different one.
            int pick = s.bellPattern[(k + i * 3) % s.bellPattern.size()];
            if (pick < 0) continue;
            // The modulo keeps an index inside chords with fewer notes. Index 3 of {48, 55, 64,
            // 71} gives 71, raised an octave to 83.
            int note = chord[size_t(pick) % chord.size()] + 12;
            Tone bell = Make(Wave::Bell, 0.0, 0.05, Hz(note), s.bellGain);
            bell.env = Env(0.003, 0.15, 0.3, 0.6);
            Buffer one(b.rate(), bell.length + bell.env.release);
            one.Add(bell);
            b.Mix(one, at + beat / 2 * double(k), 1.0, true);
        }
        if (!s.pulse) continue;
        // The kick falls on the first and third beats and the hat half a beat after each of the
        // four. Both buffers are cut a little longer than their tones: 0.18 s in 0.2 and 0.042 s
        // in 0.05.
        for (int k = 0; k < 4; ++k) {
            Tone kick = Make(Wave::Sine, 0.0, 0.06, 110, 0.5);
            kick.freqEnd = 45;
            kick.env = Env(0.002, 0.05, 0.5, 0.12);
            Buffer one(b.rate(), 0.2);
            one.Add(kick);
            if (k % 2 == 0) b.Mix(one, at + beat * k, 1.0, true);
            Tone hat = Make(Wave::Noise, 0.0, 0.012, 22050, 0.12);
            hat.highpass = 6000;
            hat.seed = 5u + unsigned(k);
            hat.env = Env(0.001, 0.01, 0.3, 0.03);
            Buffer h(b.rate(), 0.05);
            h.Add(hat);
            b.Mix(h, at + beat * k + beat / 2, 1.0, true);
        }
    }
}

void MusicMenu(Buffer& b) {
    Compose(b, {84.0,
                {{48, 55, 64, 71},
                 {45, 52, 60, 67},
                 {41, 48, 57, 64},
                 {43, 50, 59, 62},
                 {48, 55, 64, 67},
                 {40, 47, 55, 59},
                 {41, 48, 57, 60},
                 {43, 50, 55, 62}},
                {0, -1, 2, 1, -1, 3, 2, -1},
                0.22,
                0.35,
                0.12,
                false});
}

void MusicRun(Buffer& b) {
    Compose(b, {112.0,
                {{45, 52, 60, 64},
                 {41, 48, 57, 60},
                 {48, 55, 64, 67},
                 {43, 50, 59, 62},
                 {45, 52, 60, 64},
                 {41, 48, 57, 60},
                 {48, 55, 64, 67},
                 {43, 50, 55, 62}},
                {0, 2, 1, 3, 2, -1, 1, 2},
                0.16,
                0.32,
                0.1,
                true});
}

// Four beats to a bar: 84 bpm and 8 bars give 32 * 60 / 84, about 22.86 s. Tempo and bar count in
// the recipe must match the Song, or the wrapped tails land off the beat.
double Bars(double bpm, int bars) {
    return bars * 4 * 60.0 / bpm;
}

}  // namespace

const std::vector<Recipe>& SoundBook::Recipes() {
    // Built on the first call and kept for the whole run, so the reference stays valid. The order
    // here is the order of rendering and of the README's rows.
    static const std::vector<Recipe> recipes = {
        {"tap_start", "tap to start: a rising blip with a whoosh and a bright ding", 0.4, -15,
         false, false, TapStart},
        {"button", "button press: a short soft pop", 0.08, -20, false, false, Button},
        {"skirt_piece", "skirt piece picked up: a fluffy two-note pling", 0.4, -16, false, false,
         SkirtPiece},
        {"gem", "gem picked up: a two-note bell chime", 0.45, -15, false, false, Gem},
        {"cutter", "cutter: a noisy shred with a falling rip", 0.45, -15, false, false, Cutter},
        {"burn_pad", "burn pad: a sizzle over a low whump", 0.7, -16, false, false, BurnPad},
        {"fan_lift", "fan lift: a swelling gust with a rising hum", 0.9, -17, false, false,
         FanLift},
        {"rail_grind", "rail grind: a metallic scrape that loops while she slides", 0.66, -18, true,
         false, RailGrind},
        {"hoop", "hoop passed: a bell ding with its fifth", 0.55, -15, false, false, Hoop},
        {"multiplier", "multiplier reached: a climbing arpeggio topped by a bell", 0.75, -15, false,
         false, Multiplier},
        {"coin_count", "coins counting up: a tiny tick, played per step", 0.06, -22, false, false,
         CoinCount},
        {"coin_fly", "coins flying to the counter: a chime with a swish", 0.5, -17, false, false,
         CoinFly},
        {"win", "level won: a three-note fanfare into a held chord with sparkles", 1.6, -14, false,
         false, Win},
        {"fail", "level failed: three falling notes and a wobbling womp", 1.3, -16, false, false,
         Fail},
        {"unlock_roll", "store unlock roll: a tick per tile the highlight passes", 0.06, -20, false,
         false, UnlockRoll},
        {"unlock_reveal", "store unlock reveal: a swelling chord with a sparkle run", 1.3, -15,
         false, false, UnlockReveal},
        {"present_open", "present opening: paper rustles and a rising chime", 0.95, -15, false,
         false, PresentOpen},
        {"music_menu", "menu music: a calm pad, bass and bells, 84 bpm, 8 bars", Bars(84, 8), -24,
         true, true, MusicMenu},
        {"music_run", "run music: the same sound with a soft pulse, 112 bpm, 8 bars", Bars(112, 8),
         -24, true, true, MusicRun},
    };
    return recipes;
}

Buffer SoundBook::Render(const Recipe& r) {
    // A loop made of tones is rendered with room for the crossfade that closes it; music
    // wraps its own tails.
    constexpr double kLoopFadeMs = 60.0;
    const bool crossfade = r.loop && !r.music;
    // The grind is rendered at 0.72 s, and closing the loop drops 0.06 s again, which leaves the
    // 0.66 s the recipe asks for.
    Buffer b(kRate, r.seconds + (crossfade ? kLoopFadeMs / 1000.0 : 0.0));
    r.make(b);
    // Comes before the loop is closed, since a filter run afterwards would start afresh at the
    // first sample and disturb the join. It also comes before levelling, so that an offset does
    // not count as loudness.
    if (!r.music) b.RemoveDc();
    if (crossfade) b.CloseLoop(kLoopFadeMs);
    b.Level(r.levelDb, r.music ? -3.0 : -1.0);
    // Loops are left out: a fade at both ends would be heard as a dip at each repeat.
    if (!r.loop) b.FadeEnds(1.0, 4.0);
    return b;
}

}  // namespace Sfx
