// The one-shot effects: each sounds like the moment it marks.
#include "clips.h"
#include "instruments.h"

namespace synth {
namespace {

// Builds each effect by adding tones, noise bursts and instrument notes to one buffer, at start
// times in seconds, so overlapping times make layers. Pitches are MIDI note numbers, or plain
// hertz where a sound has no musical note. addEffects ties each function to its clip name and
// length, and allClips calls it before the music is added. A change to a start time or duration
// has to stay within that length: the last bell here runs from 0.5 to 1.5 s in a clip of 1.6 s.
void winSound(Buffer& b) {
  // A rising major fanfare that lands on a held chord.
  const int notes[] = {60, 64, 67, 72};
  // Starts at 0, 0.12, 0.24 and 0.36 s. The last note ends at 0.46 s, just before the chord at 0.5
  // s.
  for (int i = 0; i < 4; ++i) brass(b, i * 0.12, 0.1, notes[i], 0.25);
  chord(b, brass, 0.5, 0.8, {60, 64, 67, 72}, 0.14);
  bell(b, 0.5, 84, 0.2, 1.0);
  snare(b, 0.5, 0.3);
}

void loseSound(Buffer& b) {
  // Four sagging notes, the last one wobbling down.
  const int notes[] = {55, 54, 53};
  for (int i = 0; i < 3; ++i) addTone(b, i * 0.32, 0.26, {Wave::Saw, midiToHz(notes[i]), 0, 0, 0, 8, {0.03, 0.1, 0.7, 0.05}, 0.3});
  // Starts after the third note has ended at 0.9 s and slides down four semitones, from 52 to 48.
  // It runs to 1.71 s, close to the end of the 1.9 s clip.
  addTone(b, 0.96, 0.75, {Wave::Saw, midiToHz(52), midiToHz(48), 6, 0.02, 8, {0.03, 0.1, 0.7, 0.15}, 0.3});
}

void click(Buffer& b) {
  addTone(b, 0, 0.02, {Wave::Sine, 2200, 1500, 0, 0, 1, {0.0005, 0.02, 0, 0.005}, 0.5});
  addNoise(b, 0, 0.01, {{0.0005, 0.01, 0, 0.004}, 0.3, 0, 2000, 0, 1, 0, 3});
}

void coin(Buffer& b) { coinBlip(b, 0, 0.35); }

// The five looks: from a deflated wheeze to a cash-register flourish.
void hobo(Buffer& b) {
  addTone(b, 0, 0.5, {Wave::Square, midiToHz(50), midiToHz(43), 3, 0.03, 6, {0.02, 0.2, 0.6, 0.1}, 0.25});
}

// Falls three semitones, from 60 to 57, where decent() rises three, from 64 to 67.
void poor(Buffer& b) {
  pluck(b, 0, 0.18, 60, 0.3);
  pluck(b, 0.2, 0.3, 57, 0.3);
}

void decent(Buffer& b) {
  pluck(b, 0, 0.14, 64, 0.25);
  pluck(b, 0.15, 0.25, 67, 0.25);
  bell(b, 0.15, 79, 0.12, 0.4);
}

void rich(Buffer& b) {
  const int notes[] = {67, 71, 74, 79};
  for (int i = 0; i < 4; ++i) bell(b, i * 0.07, notes[i], 0.25, 0.5);
  // The last argument changes with each hit, so the six hits are not given identical settings.
  for (int i = 0; i < 6; ++i) hat(b, 0.1 + i * 0.05, false, 0.08, 50 + i);
}

void billionaire(Buffer& b) {
  // Ka-ching: the drawer bell, a rattle of coins and a bright arpeggio.
  bell(b, 0, 88, 0.35, 0.9);
  bell(b, 0.005, 93, 0.2, 0.7);
  addNoise(b, 0, 0.08, {{0.001, 0.08, 0, 0.02}, 0.25, 0, 3000, 0, 1, 0, 77});
  const int notes[] = {72, 76, 79, 84, 88};
  // The notes start from 0.15 to 0.39 s, so the coins, which begin at 0.3 s, overlap the end of
  // the arpeggio.
  for (int i = 0; i < 5; ++i) pluck(b, 0.15 + i * 0.06, 0.08, notes[i], 0.15);
  // The last argument climbs 0, 2, 4, 6, so the blips differ from one another, unlike the single
  // one in coin().
  for (int i = 0; i < 4; ++i) coinBlip(b, 0.3 + i * 0.09, 0.1, i * 2);
}

void hurdleHit(Buffer& b) {
  addTone(b, 0, 0.3, {Wave::Sine, 140, 45, 0, 0, 1, {0.001, 0.3, 0, 0.05}, 0.8});
  addNoise(b, 0, 0.18, {{0.001, 0.18, 0, 0.05}, 0.5, 2500, 0, 0, 1, 300, 9});
  // Enters 0.01 s after the thud and the noise, and much more quietly, so it colours the hit
  // without replacing its start.
  addTone(b, 0.01, 0.12, {Wave::Square, 330, 180, 0, 0, 5, {0.001, 0.12, 0, 0.03}, 0.15});
}

void gamblingLose(Buffer& b) {
  // A slide whistle falling into a buzzer.
  addTone(b, 0, 0.55, {Wave::Sine, 1400, 300, 0, 0, 1, {0.02, 0.1, 0.8, 0.05}, 0.35});
  // Two tones at 110 and 116 Hz sound together and beat about six times a second, which makes the
  // buzz. They start after the whistle has ended at 0.55 s.
  addTone(b, 0.6, 0.4, {Wave::Square, 110, 0, 0, 0, 9, {0.005, 0.05, 0.8, 0.05}, 0.25});
  addTone(b, 0.6, 0.4, {Wave::Square, 116, 0, 0, 0, 9, {0.005, 0.05, 0.8, 0.05}, 0.25});
}

void moneyGet(Buffer& b) {
  const int notes[] = {76, 81, 88};
  for (int i = 0; i < 3; ++i) bell(b, i * 0.05, notes[i], 0.25, 0.35);
  addNoise(b, 0.05, 0.2, {{0.005, 0.2, 0, 0.05}, 0.06, 0, 6000, 0, 1, 0, 17});
}

void stairStep(Buffer& b) {
  // A wooden block knock with a bright top.
  addTone(b, 0, 0.09, {Wave::Sine, 820, 700, 0, 0, 1, {0.001, 0.09, 0, 0.02}, 0.5});
  addTone(b, 0, 0.04, {Wave::Sine, 2300, 0, 0, 0, 1, {0.0005, 0.04, 0, 0.01}, 0.15});
  addNoise(b, 0, 0.015, {{0.0005, 0.015, 0, 0.005}, 0.2, 0, 0, 1800, 3, 0, 23});
}

// The bells play 79, 82, 85, 88 twice, 0.08 s apart. The last starts at 0.56 s, just before the
// coins and the chord at 0.6 s.
void jackpot(Buffer& b) {
  // Bells ringing up, then a shower of coins.
  for (int i = 0; i < 8; ++i) bell(b, i * 0.08, 79 + (i % 4) * 3, 0.18, 0.3);
  Noise n(99);
  // Starts lie between 0.6 and 1.7 s, which leaves the latest coin at least 0.5 s of the 2.2 s
  // clip.
  for (int i = 0; i < 16; ++i) coinBlip(b, 0.6 + n.uniform(0, 1.1), 0.09, n.uniform(-3, 5));
  chord(b, brass, 0.6, 0.9, {67, 71, 74}, 0.08);
}

void girlHappy(Buffer& b) {
  // A giggle: quick rising chirps with a voice-like wobble.
  for (int i = 0; i < 5; ++i) {
    // Alternates between two pitches while sinking half a semitone per chirp: 74, 76.5, 73, 75.5,
    // 72. Within a chirp the frequency then rises by a quarter.
    const double f = midiToHz(74 + (i % 2) * 3 - i * 0.5);
    addTone(b, i * 0.11, 0.08, {Wave::Triangle, f, f * 1.25, 18, 0.03, 5, {0.01, 0.06, 0.4, 0.03}, 0.3});
  }
}

void clap(Buffer& b) {
  // A small crowd applauding: many hand claps at scattered times, swelling then fading.
  Noise n(123);
  for (int i = 0; i < 70; ++i) {
    const double t = n.uniform(0, 2.2);
    // Rises from 0 to 1 over the first 0.4 s, then falls to 0.1 at 2.2 s. With the 0.02 added
    // below, the loudness goes from 0.02 up to 0.22 and down to 0.04, so no clap is silent.
    const double swell = t < 0.4 ? t / 0.4 : 1 - (t - 0.4) / 2.0;
    handClap(b, t, 0.2 * swell + 0.02, 200 + i);
  }
}

void wrongDoor(Buffer& b) {
  // Two buzzes of 0.18 s with a gap of 0.04 s. In each, 180 and 190 Hz beat about ten times a
  // second.
  for (int i = 0; i < 2; ++i) {
    addTone(b, i * 0.22, 0.18, {Wave::Square, 180, 0, 0, 0, 9, {0.005, 0.05, 0.8, 0.03}, 0.25});
    addTone(b, i * 0.22, 0.18, {Wave::Square, 190, 0, 0, 0, 9, {0.005, 0.05, 0.8, 0.03}, 0.25});
  }
}

void trueDoor(Buffer& b) {
  bell(b, 0, 81, 0.3, 0.5);
  bell(b, 0.1, 88, 0.3, 0.6);
  addNoise(b, 0, 0.4, {{0.05, 0.35, 0, 0.05}, 0.05, 0, 5000, 0, 1, 0, 29});
}

void x2Kiss(Buffer& b) {
  kiss(b, 0.02, 0.7);
  addTone(b, 0.15, 0.25, {Wave::Sine, midiToHz(84), midiToHz(91), 0, 0, 1, {0.01, 0.25, 0, 0.05}, 0.12});
}

}  // namespace

// Appends to the list without clearing it. The order of the table is the order of the clips, so a
// new effect's place matters.
void addEffects(std::vector<ClipRecipe>& out) {
  const ClipRecipe effects[] = {
      {"WinSound", false, 1.6, winSound},     {"LoseSound", false, 1.9, loseSound},
      {"Clicksnd", false, 0.06, click},       {"Coinsnd", false, 0.4, coin},
      {"Hobosnd", false, 0.7, hobo},          {"Poorsnd", false, 0.65, poor},
      {"Decentsnd", false, 0.6, decent},      {"Richsnd", false, 0.8, rich},
      {"Billionarysnd", false, 1.1, billionaire}, {"HurdleHit", false, 0.45, hurdleHit},
      {"GamblingLose", false, 1.1, gamblingLose}, {"MoneyGet", false, 0.5, moneyGet},
      {"StairWailLast", false, 0.15, stairStep},  {"WinjackPort", false, 2.2, jackpot},
      {"GirlHappy", false, 0.7, girlHappy},   {"Clap", false, 2.6, clap},
      {"WorngDoor", false, 0.5, wrongDoor},   {"true_Door", false, 0.8, trueDoor},
      {"X2Kiss", false, 0.5, x2Kiss},
  };
  out.insert(out.end(), std::begin(effects), std::end(effects));
}

}  // namespace synth
