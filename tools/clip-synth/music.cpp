// The music loops: every note that rings past the end of a loop wraps around to its start, so
// each piece repeats without a seam.
#include <cmath>

#include "clips.h"
#include "instruments.h"

namespace synth {
namespace {

using Chord = std::vector<int>;

// Upbeat, bright: a driving pop groove in C major.
constexpr double kFirstBpm = 128;
// Eight bars play the four-chord progression twice. Times are built from q, the seconds per beat,
// so a new tempo moves the notes and the clip length together.
void firstBackground(Buffer& b) {
  const double q = beat(kFirstBpm);
  const Chord chords[] = {{60, 64, 67}, {59, 62, 67}, {57, 60, 64}, {57, 60, 65}};
  const int roots[] = {36, 43, 45, 41};
  for (int bar = 0; bar < 8; ++bar) {
    const double t0 = bar * 4 * q;
    const Chord& c = chords[bar % 4];
    for (int i = 0; i < 4; ++i) {
      kick(b, t0 + i * q, 0.8);
      hat(b, t0 + (i + 0.5) * q, false, 0.12, 60 + i);
      if (i % 2 == 1) handClap(b, t0 + i * q, 0.3);
    }
    // Eighth notes alternate between the root and its octave; sounding for 80% of the step keeps
    // them apart.
    for (int e = 0; e < 8; ++e) bass(b, t0 + e * q / 2, q / 2 * 0.8, roots[bar % 4] + (e % 2) * 12, 0.35);
    // The sixteenths climb the chord, then climb it again an octave up: bar 0 plays 60, 64, 67,
    // 72, 76, 79 and starts over. Sixteen is no multiple of six, so the figure is cut short and
    // restarts with the bar.
    for (int s = 0; s < 16; ++s) pluck(b, t0 + s * q / 4, q / 4 * 0.7, c[s % 3] + 12 * (s / 3 % 2), 0.07);
    // The flute waits for the second pass of the progression, so the two halves of the loop
    // differ.
    if (bar >= 4) {
      const int tune[] = {2, 1, 0, 1};
      for (int i = 0; i < 4; ++i) flute(b, t0 + i * q, q * 0.9, c[tune[i]] + 12, 0.16);
    }
  }
}

// Melancholic: slow piano over soft pads in A minor.
constexpr double kPoorBpm = 70;
void poorHobo(Buffer& b) {
  const double q = beat(kPoorBpm);
  const Chord chords[] = {{57, 60, 64}, {53, 57, 60}, {50, 53, 57}, {52, 56, 59}};
  const int roots[] = {33, 29, 26, 28};
  // Start and length are in beats from the start of the loop, and become seconds only when
  // multiplied by q below.
  struct Note {
    double at, len;
    int midi;
  };
  const Note tune[] = {{0, 2, 76}, {2, 1, 72}, {3, 1, 71}, {4, 3, 69}, {7, 1, 67},
                       {8, 2, 65}, {10, 2, 64}, {12, 2, 68}, {14, 2, 71}};
  for (int bar = 0; bar < 4; ++bar) {
    // The pad's 0.8 s release outlasts the 0.3 s gap, so the chords overlap by half a second. The
    // last one wraps and overlaps the first in the same way.
    chord(b, pad, bar * 4 * q, 4 * q - 0.3, chords[bar], 0.1);
    addTone(b, bar * 4 * q, 4 * q - 0.2, {Wave::Sine, midiToHz(roots[bar]), 0, 0, 0, 1, {0.1, 0.5, 0.7, 0.3}, 0.3});
  }
  for (const Note& n : tune) piano(b, n.at * q, n.len * q, n.midi, 0.28);
  // The echo works on what the buffer already holds, so it has to come after the last note.
  addEcho(b, q * 0.75, 0.35, 0.5);
}

// Triumphant: a brass march in D major.
constexpr double kRichBpm = 120;
void decentRich(Buffer& b) {
  const double q = beat(kRichBpm);
  const Chord chords[] = {{62, 66, 69}, {62, 67, 71}, {61, 64, 69}, {62, 66, 69},
                          {59, 62, 66}, {62, 67, 71}, {61, 64, 69}, {62, 66, 69}};
  const int roots[] = {38, 43, 45, 38, 35, 43, 45, 38};
  for (int bar = 0; bar < 8; ++bar) {
    const double t0 = bar * 4 * q;
    const Chord& c = chords[bar];
    chord(b, brass, t0, 2.8 * q, c, 0.09);
    // The short chord after the long one, together with the soft snare at beat 3.75, pushes into
    // the next bar.
    chord(b, brass, t0 + 3.5 * q, 0.4 * q, c, 0.07);
    tom(b, t0, 41, 0.5);
    tom(b, t0 + 2 * q, 38, 0.4);
    for (int i = 0; i < 4; ++i) bass(b, t0 + i * q, q * 0.8, roots[bar], 0.3);
    snare(b, t0 + q, 0.3);
    snare(b, t0 + 3 * q, 0.3);
    snare(b, t0 + 3.75 * q, 0.15, 8);
    // Fanfare: quarter, two eighths, half, on the chord's tones an octave up.
    brass(b, t0, q * 0.9, c[0] + 12, 0.14);
    brass(b, t0 + q, q * 0.45, c[1] + 12, 0.14);
    brass(b, t0 + 1.5 * q, q * 0.45, c[2] + 12, 0.14);
    // Even bars hold the chord's top tone and odd bars its middle one: bar 0 plays 74, 78, 81, 81
    // and bar 1 plays 74, 79, 83, 79.
    brass(b, t0 + 2 * q, q * 1.8, c[(bar % 2) ? 1 : 2] + 12, 0.14);
  }
}

// Splashy: steel drums, shaker and water in F major.
constexpr double kPoolBpm = 104;
void poolBg(Buffer& b) {
  const double q = beat(kPoolBpm);
  const Chord chords[] = {{65, 69, 72}, {62, 65, 69}, {58, 62, 65}, {60, 64, 67}};
  const int roots[] = {41, 38, 34, 36};
  const int pattern[] = {0, 2, 1, 2, 0, 1, 2, 1};
  for (int bar = 0; bar < 8; ++bar) {
    const double t0 = bar * 4 * q;
    const Chord& c = chords[bar % 4];
    // The fourth and eighth steps are rests, so the pattern entries at 3 and 7 are not played;
    // they only keep the others aligned with the step number.
    for (int e = 0; e < 8; ++e)
      if (e != 3 && e != 7) steelDrum(b, t0 + e * q / 2, c[pattern[e]] + 12, 0.22);
    // A seed for each step varies the shaker within a bar, and the louder even steps give it its
    // pulse.
    for (int s = 0; s < 16; ++s) hat(b, t0 + s * q / 4, false, s % 2 ? 0.04 : 0.07, 90 + s);
    kick(b, t0, 0.6);
    kick(b, t0 + 2.5 * q, 0.5);
    bass(b, t0, 1.5 * q, roots[bar % 4], 0.3);
    bass(b, t0 + 2 * q, q, roots[bar % 4] + 7, 0.25);
    if (bar % 4 == 0) splash(b, t0 + 0.05, 0.3, 300 + bar);
    // The pitch cycles over three bars against a four-bar progression, so the drip does not simply
    // repeat with the chords.
    drip(b, t0 + 3.25 * q, 0.12, 86 + bar % 3);
  }
}

// Four on the floor: kick on every beat, open hats, octave bass and string stabs in A minor.
constexpr double kDiscoBpm = 120;
void discoBg(Buffer& b) {
  const double q = beat(kDiscoBpm);
  const Chord chords[] = {{57, 60, 64, 67}, {62, 65, 69, 72}, {55, 59, 62, 65}, {60, 64, 67, 71}};
  const int roots[] = {33, 38, 31, 36};
  for (int bar = 0; bar < 8; ++bar) {
    const double t0 = bar * 4 * q;
    for (int i = 0; i < 4; ++i) {
      kick(b, t0 + i * q, 0.9);
      // The open hat lasts 0.24 s with its release, just under the 0.25 s to the next beat, so it
      // has ended when the closed hat strikes. A faster tempo would make them overlap.
      hat(b, t0 + (i + 0.5) * q, true, 0.1, 120 + i);
      hat(b, t0 + i * q, false, 0.05, 130 + i);
      if (i % 2 == 1) handClap(b, t0 + i * q, 0.32);
    }
    for (int e = 0; e < 8; ++e) bass(b, t0 + e * q / 2, q / 2 * 0.6, roots[bar % 4] + (e % 2) * 12, 0.35);
    chord(b, strings, t0 + 1.5 * q, 0.3 * q, chords[bar % 4], 0.06);
    chord(b, strings, t0 + 3.5 * q, 0.3 * q, chords[bar % 4], 0.06);
    // Only odd bars ring, on the fourth chord tone an octave up: 84 over the second chord and 83
    // over the fourth.
    if (bar % 2 == 1) bell(b, t0 + 3 * q, chords[bar % 4][3] + 12, 0.08, 0.6);
  }
}

// Romantic: a music box over warm pads in E flat major.
constexpr double kX2Bpm = 72;
void x2Bg(Buffer& b) {
  const double q = beat(kX2Bpm);
  const Chord chords[] = {{63, 67, 70}, {60, 63, 67}, {56, 60, 63}, {58, 62, 65}};
  const int tune[] = {79, 77, 75, 72};
  for (int bar = 0; bar < 4; ++bar) {
    const double t0 = bar * 4 * q;
    chord(b, pad, t0, 4 * q - 0.4, chords[bar], 0.09);
    // The octave term is 0 for steps 0 to 2, 12 for steps 3 to 5 and 0 again for the last two,
    // since 24 % 24 is 0. Bar 0 plays 75, 79, 82, 87, 91, 94, 75, 79.
    for (int e = 0; e < 8; ++e) bell(b, t0 + e * q / 2, chords[bar][e % 3] + 12 + (e / 3) * 12 % 24, 0.07, 0.5);
    flute(b, t0 + q, 2.5 * q, tune[bar], 0.14);
  }
  addEcho(b, q / 2, 0.3, 0.4);
}

// By the pool: bare footsteps on wet tiles over lapping water.
void poolFoot(Buffer& b) {
  Noise water(555);
  Biquad lp(Biquad::Kind::Lowpass, 700);
  Biquad hp(Biquad::Kind::Highpass, 120);
  const double loop = b.seconds();
  addContinuousLayer(b, [&](int64_t i) {
    const double t = static_cast<double>(i) / kRate;
    // The swell runs between 0.2 and 1 and makes two whole cycles per loop, so its level matches
    // where the rendered overrun is faded into the start.
    const double swell = 0.6 + 0.4 * std::sin(2 * 3.14159265358979 * 2 * t / loop);
    return static_cast<float>(0.25 * swell * hp.process(lp.process(water.next())));
  });
  // Twenty steps half a second apart fill exactly the 10 s given in addMusic; change one and the
  // walk stumbles at the seam unless the other follows.
  for (int step = 0; step < 20; ++step) footstep(b, step * 0.5, step % 2 ? 0.35 : 0.45, 600 + step);
  Noise n(77);
  for (int i = 0; i < 8; ++i) drip(b, n.uniform(0, loop), 0.1, 80 + n.uniform(0, 12));
  splash(b, 6.2, 0.15, 700);
}

// Slow love: a heartbeat under long pads and a gentle flute in F major.
constexpr double kLoveBpm = 64;
void loveBg(Buffer& b) {
  const double q = beat(kLoveBpm);
  const Chord chords[] = {{53, 57, 60, 64}, {50, 53, 57, 60}, {58, 62, 65, 69}, {48, 55, 60, 64}};
  const int tune[][2] = {{72, 69}, {69, 65}, {74, 70}, {72, 67}};
  for (int bar = 0; bar < 4; ++bar) {
    const double t0 = bar * 4 * q;
    chord(b, pad, t0, 4 * q - 0.5, chords[bar], 0.08);
    for (int i = 0; i < 4; i += 2) {
      kick(b, t0 + i * q, 0.35);
      // The second thump of the heartbeat follows after a fixed 0.22 s, not a share of a beat, so
      // a new tempo leaves the pair as tight as before.
      kick(b, t0 + i * q + 0.22, 0.25);
    }
    flute(b, t0, 1.8 * q, tune[bar][0], 0.14);
    flute(b, t0 + 2 * q, 1.8 * q, tune[bar][1], 0.12);
  }
  addEcho(b, q * 0.5, 0.3, 0.35);
}

// The bedroom: soft pads, a few kisses and a giggle.
constexpr double kBedBpm = 60;
void x5BedKiss(Buffer& b) {
  const double q = beat(kBedBpm);
  chord(b, pad, 0, 6 * q - 0.5, {53, 57, 60, 64}, 0.08);
  chord(b, pad, 6 * q, 6 * q - 0.5, {52, 55, 59, 62}, 0.08);
  const double kisses[] = {1.0, 4.5, 5.1, 8.0, 10.6};
  for (int i = 0; i < 5; ++i) kiss(b, kisses[i] * q, 0.5, 800 + i);
  // The giggle is four short tones 0.1 s apart, alternating between MIDI 76 and 79. Each slides up
  // by a fifth of its frequency under a fast 18 Hz vibrato.
  for (int i = 0; i < 4; ++i) {
    const double f = midiToHz(76 + (i % 2) * 3);
    addTone(b, 9.0 * q + i * 0.1, 0.07, {Wave::Triangle, f, f * 1.2, 18, 0.03, 5, {0.01, 0.05, 0.4, 0.03}, 0.12});
  }
  for (int i = 0; i < 12; ++i) bell(b, i * q + q / 2, 84 - (i % 3) * 5, 0.04, 0.6);
}

}  // namespace

// A loop's length must equal the beats its function writes, at the same tempo: 8 bars are 32
// beats, and at 128 bpm that is 15 s. With any other length the wrapped tails land off the beat
// and the repeat limps.
void addMusic(std::vector<ClipRecipe>& out) {
  const ClipRecipe music[] = {
      {"X5BedKiss", true, 12 * beat(kBedBpm), x5BedKiss},
      {"firstbackground", true, 32 * beat(kFirstBpm), firstBackground},
      {"PoorHoboBg", true, 16 * beat(kPoorBpm), poorHobo},
      {"DecentRichBg", true, 32 * beat(kRichBpm), decentRich},
      {"Pool_Bg", true, 32 * beat(kPoolBpm), poolBg},
      {"Disco_Bg", true, 32 * beat(kDiscoBpm), discoBg},
      {"X2Bg", true, 16 * beat(kX2Bpm), x2Bg},
      {"Pool_Foot", true, 10.0, poolFoot},
      {"LoveBgX5", true, 16 * beat(kLoveBpm), loveBg},
  };
  out.insert(out.end(), std::begin(music), std::end(music));
}

}  // namespace synth
