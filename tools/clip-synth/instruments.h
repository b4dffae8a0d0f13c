#pragma once
// The instruments of the clips: drums, bass, keys, pads, brass, bells, and a few sound effects
// that several clips share (coin blips, kisses, splashes, footsteps).
#include <vector>

#include "synth.h"

namespace synth {

void kick(Buffer& b, double t, double gain = 0.9);
void snare(Buffer& b, double t, double gain = 0.4, uint32_t seed = 7);
void hat(Buffer& b, double t, bool open = false, double gain = 0.15, uint32_t seed = 11);
void handClap(Buffer& b, double t, double gain = 0.35, uint32_t seed = 13);
void tom(Buffer& b, double t, double midi, double gain = 0.6);

void bass(Buffer& b, double t, double length, double midi, double gain = 0.45);
void pluck(Buffer& b, double t, double length, double midi, double gain = 0.25);
void piano(Buffer& b, double t, double length, double midi, double gain = 0.3);
void pad(Buffer& b, double t, double length, double midi, double gain = 0.12);
void brass(Buffer& b, double t, double length, double midi, double gain = 0.2);
void bell(Buffer& b, double t, double midi, double gain = 0.3, double ring = 1.2);
void steelDrum(Buffer& b, double t, double midi, double gain = 0.3);
void strings(Buffer& b, double t, double length, double midi, double gain = 0.1);
void flute(Buffer& b, double t, double length, double midi, double gain = 0.2);

void coinBlip(Buffer& b, double t, double gain = 0.3, double pitch = 0);
void kiss(Buffer& b, double t, double gain = 0.6, uint32_t seed = 21);
void splash(Buffer& b, double t, double gain = 0.4, uint32_t seed = 31);
void drip(Buffer& b, double t, double gain = 0.25, double midi = 84);
void footstep(Buffer& b, double t, double gain = 0.4, uint32_t seed = 41);

// Each note of a chord (MIDI numbers) on one instrument.
using NoteFn = void (*)(Buffer&, double, double, double, double);
void chord(Buffer& b, NoteFn fn, double t, double length, const std::vector<int>& notes, double gain);

// Seconds per beat at a tempo.
inline double beat(double bpm) { return 60.0 / bpm; }

}  // namespace synth
