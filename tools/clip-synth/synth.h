#pragma once
// A small deterministic synthesiser: band-limited oscillators, envelopes, filtered noise and a
// sample buffer that either ends (effects) or wraps around (music loops).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace synth {

constexpr int kRate = 22050;

enum class Wave { Sine, Triangle, Saw, Square };

// Attack, decay to the sustain level, release at the end of the note (seconds; sustain 0..1).
struct Env {
  double attack = 0.005;
  double decay = 0.1;
  double sustain = 0.0;
  double release = 0.05;
  double at(double t, double length) const;
};

// Repeatable white noise.
class Noise {
 public:
  explicit Noise(uint32_t seed) : state_(seed ? seed : 1) {}
  float next();                  // -1..1
  double uniform(double a, double b);

 private:
  uint32_t state_;
};

// A second-order filter (lowpass, highpass or bandpass) with its own state.
class Biquad {
 public:
  enum class Kind { Lowpass, Highpass, Bandpass };
  Biquad(Kind kind, double cutoff, double q = 0.707);
  float process(float x);

 private:
  double b0_, b1_, b2_, a1_, a2_;
  double x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

class Buffer {
 public:
  // A loop wraps everything written past its end back to its start.
  Buffer(double seconds, bool loop);
  size_t size() const { return samples_.size(); }
  double seconds() const { return static_cast<double>(size()) / kRate; }
  bool loops() const { return loop_; }
  void add(int64_t index, float value);
  const std::vector<float>& samples() const { return samples_; }
  std::vector<float>& samples() { return samples_; }

 private:
  std::vector<float> samples_;
  bool loop_;
};

struct Tone {
  Wave wave = Wave::Sine;
  double freq = 440;
  double freqEnd = 0;      // glides (exponentially) to this frequency over the note; 0 = none
  double vibratoHz = 0;
  double vibratoDepth = 0;  // fraction of the frequency
  int harmonics = 12;       // upper limit for the band-limited waves
  Env env;
  double gain = 0.5;
};
// Adds a tone starting at `start` seconds, lasting `length` seconds plus its release.
void addTone(Buffer& b, double start, double length, const Tone& tone);

struct NoiseBurst {
  Env env;
  double gain = 0.5;
  double lowpass = 0;   // Hz; 0 = open
  double highpass = 0;  // Hz; 0 = open
  double bandpass = 0;  // Hz centre; 0 = none
  double q = 1.0;
  double lowpassEnd = 0;  // the lowpass sweeps to this cutoff over the burst; 0 = fixed
  uint32_t seed = 1;
};
void addNoise(Buffer& b, double start, double length, const NoiseBurst& noise);

// A sound that runs through the whole loop (ambience): rendered a little longer and cross-faded
// over the seam so that the loop joins without a step.
void addContinuousLayer(Buffer& b, const std::function<float(int64_t sample)>& render);

// Echo with a circular delay line for loops.
void addEcho(Buffer& b, double delaySeconds, double feedback, double mix);
// Scales the peak to `peak` and, for effects, fades the last few milliseconds out.
void finish(Buffer& b, double peak = 0.89);

double midiToHz(double note);

// 22050 Hz mono 16-bit PCM.
bool writeWav(const std::string& path, const Buffer& b, std::string* error);

}  // namespace synth
