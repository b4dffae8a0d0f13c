// Oscillators, envelopes, noise and filters of the clip synthesiser.
#include "synth.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace synth {
namespace {
constexpr double kPi = 3.14159265358979323846;

// One sample of a band-limited wave at phase p (radians), with harmonics below the Nyquist limit.
double waveSample(Wave w, double p, double freq, int maxHarmonics) {
  if (w == Wave::Sine) return std::sin(p);
  // Harmonics above half the sample rate would fold back as false tones. At 2000 Hz, 11025 / 2000
  // allows five, even if the instrument asks for nine. The fundamental is always kept.
  const int limit = std::max(1, std::min(maxHarmonics, static_cast<int>((kRate / 2.0) / std::max(freq, 1.0))));
  // sin(k p) by the recurrence sin(k p) = 2 cos(p) sin((k-1) p) - sin((k-2) p).
  const double s1 = std::sin(p), c2 = 2 * std::cos(p);
  // The recurrence starts from sin(0) = 0 and sin(p), so one sine and one cosine serve all the
  // harmonics.
  double prev = 0, cur = s1, sum = 0;
  for (int k = 1, odd = 0; k <= limit; ++k) {
    switch (w) {
      case Wave::Saw: sum += cur / k; break;
      case Wave::Square:
        if (k % 2) sum += cur / k;
        break;
      case Wave::Triangle:
        // A triangle takes odd harmonics with alternating signs, falling with the square: 1, -1/9,
        // 1/25. The counter advances only on odd k, which is what makes the sign flip each time.
        if (k % 2) sum += ((odd++ % 2) ? -cur : cur) / (k * k);
        break;
      case Wave::Sine: break;
    }
    const double next = c2 * cur - prev;
    prev = cur;
    cur = next;
  }
  switch (w) {
    // These factors bring the three sums to a peak near 1, so that gain means much the same for
    // each wave.
    case Wave::Saw: return sum * (2 / kPi);
    case Wave::Square: return sum * (4 / kPi);
    case Wave::Triangle: return sum * (8 / (kPi * kPi));
    case Wave::Sine: break;
  }
  return 0;
}
}  // namespace

// Gives the level at t seconds into a note held for length seconds. A zero attack or decay skips
// its branch, so neither division can meet a zero.
double Env::at(double t, double length) const {
  if (t < 0) return 0;
  double level;
  if (t < attack)
    level = t / attack;
  else if (t < attack + decay)
  {
    // Squaring makes the fall steep at first: halfway through a decay to zero the level is 0.25,
    // not 0.5.
    const double rest = 1 - (t - attack) / decay;  // falls quickly, then settles
    level = sustain + (1 - sustain) * rest * rest;
  } else {
    level = sustain;
  }
  // The inner call passes a longer length to stay out of this branch, so it recurses just once. A
  // note cut off during its attack or decay thus fades from the level it had reached, without a
  // jump.
  if (t > length) {
    // Release from the level the note had at its end.
    const double end = at(length, length + 1);
    const double r = (t - length) / std::max(release, 1e-4);
    return r >= 1 ? 0 : end * (1 - r);
  }
  return level;
}

// A xorshift step: the same seed gives the same sequence. Zero would stay zero for good, which is
// why the constructor replaces a zero seed with 1.
float Noise::next() {
  state_ ^= state_ << 13;
  state_ ^= state_ >> 17;
  state_ ^= state_ << 5;
  return static_cast<float>(state_ / 2147483647.5 - 1.0);
}

double Noise::uniform(double a, double b) { return a + (b - a) * (next() * 0.5 + 0.5); }

Biquad::Biquad(Kind kind, double cutoff, double q) {
  // The cutoff is capped at 0.45 of the sample rate, about 9922 Hz, to stay below the Nyquist
  // limit.
  const double w = 2 * kPi * std::min(cutoff, kRate * 0.45) / kRate;
  const double alpha = std::sin(w) / (2 * q), c = std::cos(w);
  double b0, b1, b2;
  switch (kind) {
    case Kind::Lowpass: b0 = (1 - c) / 2, b1 = 1 - c, b2 = (1 - c) / 2; break;
    case Kind::Highpass: b0 = (1 + c) / 2, b1 = -(1 + c), b2 = (1 + c) / 2; break;
    default: b0 = alpha, b1 = 0, b2 = -alpha; break;
  }
  const double a0 = 1 + alpha;
  b0_ = b0 / a0, b1_ = b1 / a0, b2_ = b2 / a0, a1_ = -2 * c / a0, a2_ = (1 - alpha) / a0;
}

float Biquad::process(float x) {
  const double y = b0_ * x + b1_ * x1_ + b2_ * x2_ - a1_ * y1_ - a2_ * y2_;
  // The older values must move first; storing x before x1_ has been copied would lose a step of
  // the filter's history.
  x2_ = x1_, x1_ = x, y2_ = y1_, y1_ = y;
  return static_cast<float>(y);
}

Buffer::Buffer(double seconds, bool loop) : samples_(static_cast<size_t>(seconds * kRate + 0.5), 0.0f), loop_(loop) {}

void Buffer::add(int64_t index, float value) {
  const auto n = static_cast<int64_t>(samples_.size());
  // In C++ the remainder of a negative index is negative, hence the second step: with n = 100, -5
  // becomes 95 and 205 becomes 5.
  if (loop_) index = ((index % n) + n) % n;
  // Without a loop, samples outside the buffer are dropped, so callers need not trim their tails.
  // Adding rather than assigning is what mixes the sounds.
  if (index >= 0 && index < n) samples_[static_cast<size_t>(index)] += value;
}

void addTone(Buffer& b, double start, double length, const Tone& tone) {
  const auto first = static_cast<int64_t>(start * kRate);
  const auto count = static_cast<int64_t>((length + tone.env.release) * kRate);
  double phase = 0;
  for (int64_t i = 0; i < count; ++i) {
    const double t = static_cast<double>(i) / kRate;
    double f = tone.freq;
    // Equal times give equal ratios: the kick's glide from 150 to 45 Hz passes 82 Hz at its
    // midpoint. During the release the pitch stays at freqEnd.
    if (tone.freqEnd > 0) f = tone.freq * std::pow(tone.freqEnd / tone.freq, std::min(1.0, t / std::max(length, 1e-4)));
    if (tone.vibratoDepth > 0) f *= 1 + tone.vibratoDepth * std::sin(2 * kPi * tone.vibratoHz * t);
    // Summing the phase step by step keeps the wave continuous while glide and vibrato change f;
    // computing it as f times t would make it jump.
    phase += 2 * kPi * f / kRate;
    b.add(first + i, static_cast<float>(tone.gain * tone.env.at(t, length) * waveSample(tone.wave, phase, f, tone.harmonics)));
  }
}

void addNoise(Buffer& b, double start, double length, const NoiseBurst& n) {
  Noise noise(n.seed);
  Biquad lp(Biquad::Kind::Lowpass, n.lowpass > 0 ? n.lowpass : kRate * 0.45);
  Biquad hp(Biquad::Kind::Highpass, n.highpass > 0 ? n.highpass : 10);
  Biquad bp(Biquad::Kind::Bandpass, n.bandpass > 0 ? n.bandpass : 1000, n.q);
  const auto first = static_cast<int64_t>(start * kRate);
  const auto count = static_cast<int64_t>((length + n.env.release) * kRate);
  for (int64_t i = 0; i < count; ++i) {
    const double t = static_cast<double>(i) / kRate;
    if (n.lowpassEnd > 0 && i % 32 == 0) {
      // The cutoff glides by equal ratios like a tone's pitch: a sweep from 6000 to 800 Hz passes
      // about 2191 Hz halfway.
      const double cut = n.lowpass * std::pow(n.lowpassEnd / n.lowpass, std::min(1.0, t / std::max(length, 1e-4)));
      lp = Biquad(Biquad::Kind::Lowpass, cut);
    }
    float x = noise.next();
    if (n.bandpass > 0) x = bp.process(x) * 2.0f;
    if (n.lowpass > 0) x = lp.process(x);
    if (n.highpass > 0) x = hp.process(x);
    b.add(first + i, static_cast<float>(n.gain * n.env.at(t, length) * x));
  }
}

void addContinuousLayer(Buffer& b, const std::function<float(int64_t)>& render) {
  const auto n = static_cast<int64_t>(b.size());
  // The fade is half a second, or a quarter of the buffer if that is shorter.
  const int64_t fade = std::min<int64_t>(n / 4, kRate / 2);
  std::vector<float> layer(static_cast<size_t>(n + fade));
  // The callback is called once per sample in rising order, so it may keep state such as a noise
  // source or filters. It must also accept indexes past the end of the buffer.
  for (int64_t i = 0; i < n + fade; ++i) layer[static_cast<size_t>(i)] = render(i);
  for (int64_t i = 0; i < n; ++i) {
    float v = layer[static_cast<size_t>(i)];
    if (i < fade) {
      // Equal-power cross-fade from the rendered overrun into the start.
      const double x = static_cast<double>(i) / fade;
      // At i = 0 the output is purely layer[n], the sample that follows the loop's last one, so
      // the wave runs on across the seam. By the end of the fade the layer's own start has taken
      // over.
      v = static_cast<float>(v * std::sin(x * kPi / 2) + layer[static_cast<size_t>(n + i)] * std::cos(x * kPi / 2));
    }
    b.samples()[static_cast<size_t>(i)] += v;
  }
}

void addEcho(Buffer& b, double delaySeconds, double feedback, double mix) {
  const auto d = static_cast<int64_t>(delaySeconds * kRate);
  auto& s = b.samples();
  const auto n = static_cast<int64_t>(s.size());
  // A delay of zero, or one as long as the buffer, leaves the sound unchanged.
  if (d <= 0 || d >= n) return;
  std::vector<float> wet(s.size(), 0.0f);
  // A loop settles its circular delay line over a few passes; an effect runs once from silence.
  const int passes = b.loops() ? 4 : 1;
  for (int pass = 0; pass < passes; ++pass)
    for (int64_t i = 0; i < n; ++i) {
      const int64_t j = i - d;
      float prev = 0;
      if (j >= 0)
        prev = s[static_cast<size_t>(j)] + wet[static_cast<size_t>(j)];
      else if (b.loops())
        prev = s[static_cast<size_t>(j + n)] + wet[static_cast<size_t>(j + n)];
      // Feeding wet back into itself makes the repeats: with feedback 0.35 and mix 0.5 a sound
      // returns at 0.175, then about 0.061 of its level. Feedback must stay below 1 for them to
      // die away.
      wet[static_cast<size_t>(i)] = static_cast<float>(feedback * prev);
    }
  for (size_t i = 0; i < s.size(); ++i) s[i] += static_cast<float>(mix * wet[i]);
}

void finish(Buffer& b, double peak) {
  auto& s = b.samples();
  float top = 0;
  for (float v : s) top = std::max(top, std::fabs(v));
  // A silent buffer is left alone, which avoids dividing by zero.
  if (top > 0)
    for (float& v : s) v = static_cast<float>(v * peak / top);
  // A loop is not faded, since that would leave a dip at every repeat. For an effect the last 220
  // samples, about 10 ms, ramp down to exactly zero.
  if (!b.loops()) {
    const size_t fade = std::min<size_t>(s.size(), kRate / 100);
    for (size_t i = 0; i < fade; ++i) s[s.size() - 1 - i] *= static_cast<float>(i) / fade;
  }
}

// MIDI note 69 is 440 Hz and 12 steps double the frequency, so 60 gives about 261.6 Hz. Fractions
// of a note work too.
double midiToHz(double note) { return 440.0 * std::pow(2.0, (note - 69) / 12); }

bool writeWav(const std::string& path, const Buffer& b, std::string* error) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    if (error) *error = "cannot write " + path;
    return false;
  }
  // Writing byte by byte, lowest first, gives the little-endian order WAV requires on any machine.
  auto u32 = [&](uint32_t v) {
    const unsigned char c[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                                static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
    std::fwrite(c, 1, 4, f);
  };
  auto u16 = [&](uint16_t v) {
    const unsigned char c[2] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)};
    std::fwrite(c, 1, 2, f);
  };
  const auto dataBytes = static_cast<uint32_t>(b.size() * 2);
  std::fwrite("RIFF", 1, 4, f);
  // The RIFF size leaves out its own first 8 bytes: one second has 44100 data bytes, so 44136 is
  // stored for a file of 44144.
  u32(36 + dataBytes);
  std::fwrite("WAVEfmt ", 1, 8, f);
  u32(16);
  u16(1);                // PCM
  u16(1);                // mono
  u32(kRate);
  u32(kRate * 2);        // bytes per second
  u16(2);                // block align
  u16(16);               // bits
  std::fwrite("data", 1, 4, f);
  u32(dataBytes);
  std::vector<int16_t> pcm(b.size());
  for (size_t i = 0; i < b.size(); ++i)
    pcm[i] = static_cast<int16_t>(std::lround(std::clamp(b.samples()[i], -1.0f, 1.0f) * 32767));
  for (int16_t v : pcm) u16(static_cast<uint16_t>(v));
  const bool ok = std::fclose(f) == 0;
  if (!ok && error) *error = "cannot finish writing " + path;
  return ok;
}

}  // namespace synth
