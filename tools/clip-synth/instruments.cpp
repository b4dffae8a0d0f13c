// The clip synthesiser's instruments, each a tone or noise recipe.
#include "instruments.h"

namespace synth {

// The thump is a sine falling from 150 to 45 Hz, with a 10 ms burst of noise below 3 kHz as its
// click. The braces fill Tone and NoiseBurst in field order, the innermost four numbers being
// attack, decay, sustain and release, so reordering those structs can silently change every recipe
// here.
void kick(Buffer& b, double t, double gain) {
  addTone(b, t, 0.25, {Wave::Sine, 150, 45, 0, 0, 1, {0.001, 0.25, 0, 0.02}, gain});
  addNoise(b, t, 0.01, {{0.0005, 0.01, 0, 0.005}, gain * 0.3, 3000, 0, 0, 1, 0, 3});
}

void snare(Buffer& b, double t, double gain, uint32_t seed) {
  addTone(b, t, 0.08, {Wave::Triangle, 220, 160, 0, 0, 4, {0.001, 0.08, 0, 0.02}, gain * 0.6});
  addNoise(b, t, 0.16, {{0.001, 0.16, 0, 0.03}, gain, 7000, 1200, 0, 1, 0, seed});
}

void hat(Buffer& b, double t, bool open, double gain, uint32_t seed) {
  // The length is also the decay time, so an open hat differs from a closed one only in how long
  // it rings.
  const double len = open ? 0.22 : 0.045;
  addNoise(b, t, len, {{0.001, len, 0, 0.02}, gain, 0, 7000, 0, 1, 0, seed});
}

void handClap(Buffer& b, double t, double gain, uint32_t seed) {
  // A few quick slaps blur into one clap.
  for (int i = 0; i < 3; ++i)
    addNoise(b, t + i * 0.011, 0.02, {{0.001, 0.02, 0, 0.01}, gain * 0.7, 0, 0, 1400, 1.5, 0, seed + i});
  // The tail starts at 33 ms, continuing the slaps' 11 ms spacing, and its seed lies outside the
  // three they use, so it does not repeat their noise.
  addNoise(b, t + 0.033, 0.14, {{0.001, 0.14, 0, 0.03}, gain, 0, 0, 1300, 1.2, 0, seed + 9});
}

void tom(Buffer& b, double t, double midi, double gain) {
  const double f = midiToHz(midi);
  // The pitch starts half as high again and sinks to the note: MIDI 41 slides from about 131 to 87
  // Hz.
  addTone(b, t, 0.45, {Wave::Sine, f * 1.5, f, 0, 0, 1, {0.002, 0.45, 0, 0.05}, gain});
  addNoise(b, t, 0.05, {{0.001, 0.05, 0, 0.02}, gain * 0.2, 1500, 0, 0, 1, 0, 5});
}

void bass(Buffer& b, double t, double length, double midi, double gain) {
  addTone(b, t, length, {Wave::Saw, midiToHz(midi), 0, 0, 0, 5, {0.005, 0.12, 0.6, 0.05}, gain});
  addTone(b, t, length, {Wave::Sine, midiToHz(midi), 0, 0, 0, 1, {0.005, 0.1, 0.8, 0.05}, gain * 0.6});
}

void pluck(Buffer& b, double t, double length, double midi, double gain) {
  // A decay equal to the length brings the note almost to silence by its end, leaving little for
  // the release to do.
  addTone(b, t, length, {Wave::Square, midiToHz(midi), 0, 0, 0, 7, {0.002, length, 0, 0.04}, gain});
}

void piano(Buffer& b, double t, double length, double midi, double gain) {
  const double f = midiToHz(midi);
  // The decay outlasts the note by 0.6 s, so the release still has something to fade: a 1 s note
  // ends at a level of about 0.14.
  const Env env{0.003, length + 0.6, 0, 0.3};
  addTone(b, t, length, {Wave::Sine, f, 0, 0, 0, 1, env, gain});
  // The overtones fade in fixed times, so a long note ends as a nearly pure sine.
  addTone(b, t, length, {Wave::Sine, f * 2, 0, 0, 0, 1, {0.003, 0.5, 0, 0.2}, gain * 0.35});
  addTone(b, t, length, {Wave::Triangle, f * 3, 0, 0, 0, 3, {0.002, 0.2, 0, 0.1}, gain * 0.12});
}

void pad(Buffer& b, double t, double length, double midi, double gain) {
  const double f = midiToHz(midi);
  const Env env{0.6, 0.4, 0.8, 0.8};
  // Two slightly detuned voices beat slowly against each other.
  addTone(b, t, length, {Wave::Triangle, f * 1.003, 0, 4.5, 0.002, 6, env, gain});
  // At 220 Hz the two voices lie about 1.3 Hz apart, and their different vibrato rates keep them
  // from moving in step.
  addTone(b, t, length, {Wave::Triangle, f * 0.997, 0, 3.7, 0.002, 6, env, gain});
}

void brass(Buffer& b, double t, double length, double midi, double gain) {
  addTone(b, t, length, {Wave::Saw, midiToHz(midi), 0, 5.5, 0.004, 9, {0.04, 0.15, 0.75, 0.12}, gain});
}

void bell(Buffer& b, double t, double midi, double gain, double ring) {
  const double f = midiToHz(midi);
  addTone(b, t, ring, {Wave::Sine, f, 0, 0, 0, 1, {0.002, ring, 0, 0.02}, gain});
  // Partials at 2.76 and 5.4 times the pitch are not whole multiples, which makes the ring
  // metallic; they last 40% and 20% of it.
  addTone(b, t, ring * 0.4, {Wave::Sine, f * 2.76, 0, 0, 0, 1, {0.001, ring * 0.4, 0, 0.02}, gain * 0.4});
  addTone(b, t, ring * 0.2, {Wave::Sine, f * 5.4, 0, 0, 0, 1, {0.001, ring * 0.2, 0, 0.02}, gain * 0.2});
}

void steelDrum(Buffer& b, double t, double midi, double gain) {
  const double f = midiToHz(midi);
  addTone(b, t, 0.7, {Wave::Sine, f, 0, 0, 0, 1, {0.002, 0.7, 0, 0.02}, gain});
  addTone(b, t, 0.35, {Wave::Sine, f * 2.0, 0, 0, 0, 1, {0.002, 0.35, 0, 0.02}, gain * 0.5});
  addTone(b, t, 0.15, {Wave::Sine, f * 3.01, 0, 0, 0, 1, {0.001, 0.15, 0, 0.02}, gain * 0.25});
}

void strings(Buffer& b, double t, double length, double midi, double gain) {
  addTone(b, t, length, {Wave::Saw, midiToHz(midi), 0, 5.0, 0.003, 8, {0.08, 0.2, 0.7, 0.25}, gain});
}

void flute(Buffer& b, double t, double length, double midi, double gain) {
  addTone(b, t, length, {Wave::Sine, midiToHz(midi), 0, 5.0, 0.006, 1, {0.08, 0.2, 0.8, 0.2}, gain});
  addTone(b, t, length, {Wave::Sine, midiToHz(midi) * 2, 0, 5.0, 0.006, 1, {0.08, 0.2, 0.8, 0.2}, gain * 0.15});
}

void coinBlip(Buffer& b, double t, double gain, double pitch) {
  addTone(b, t, 0.06, {Wave::Square, midiToHz(83 + pitch), 0, 0, 0, 5, {0.001, 0.06, 0.6, 0.01}, gain});
  addTone(b, t + 0.06, 0.25, {Wave::Square, midiToHz(88 + pitch), 0, 0, 0, 5, {0.001, 0.25, 0, 0.05}, gain});
}

void kiss(Buffer& b, double t, double gain, uint32_t seed) {
  // Lips parting: a wet pop whose pitch jumps up, then a short breath.
  addTone(b, t, 0.07, {Wave::Sine, 500, 1800, 0, 0, 1, {0.002, 0.07, 0, 0.02}, gain});
  addNoise(b, t, 0.03, {{0.001, 0.03, 0, 0.01}, gain * 0.8, 0, 0, 2500, 2, 0, seed});
  addNoise(b, t + 0.05, 0.2, {{0.02, 0.2, 0, 0.05}, gain * 0.15, 3000, 600, 0, 1, 0, seed + 1});
}

void splash(Buffer& b, double t, double gain, uint32_t seed) {
  addNoise(b, t, 0.6, {{0.01, 0.6, 0, 0.2}, gain, 6000, 200, 0, 1, 800, seed});
  Noise n(seed);
  for (int i = 0; i < 5; ++i) drip(b, t + 0.05 + n.uniform(0, 0.4), gain * 0.4, 76 + n.uniform(0, 12));
}

void drip(Buffer& b, double t, double gain, double midi) {
  // The quick rise of ten semitones makes the drop: MIDI 84 goes from about 1047 to 1865 Hz.
  addTone(b, t, 0.05, {Wave::Sine, midiToHz(midi), midiToHz(midi + 10), 0, 0, 1, {0.001, 0.05, 0, 0.02}, gain});
}

void footstep(Buffer& b, double t, double gain, uint32_t seed) {
  // A bare foot on a wet tile: a soft thud and a little slap.
  addTone(b, t, 0.08, {Wave::Sine, 110, 60, 0, 0, 1, {0.002, 0.08, 0, 0.02}, gain * 0.7});
  addNoise(b, t + 0.01, 0.06, {{0.001, 0.06, 0, 0.02}, gain * 0.5, 3500, 500, 0, 1, 0, seed});
}

// The function gets start, length, pitch and gain in that order. bell has the same C++ type but
// takes pitch, gain and ring after the start, so it would compile here and misread its arguments.
void chord(Buffer& b, NoteFn fn, double t, double length, const std::vector<int>& notes, double gain) {
  for (int n : notes) fn(b, t, length, n, gain);
}

}  // namespace synth
