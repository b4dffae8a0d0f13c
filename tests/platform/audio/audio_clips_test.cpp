// The synthesised clips in the build tree, and the WAV header reader that measures them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <vector>

#include "platform/audio/audio_wav_fixture.h"
#include "platform/audio/audio.h"

namespace bd {
namespace {

// Checks the clip files by reading them from disk, both through readWavInfo and as raw samples.
// The table kClips drives the first three tests: its music flag picks the allowed length and
// decides whether a clip must join up as a loop or fade to silence. The last test turns to
// readWavInfo itself, with one good file and several spoilt ones made from its header.
std::string clipFile(const std::string& name) { return std::string(BD_CLIPS_DIR) + "/" + name + ".wav"; }

// Treats everything after the first 44 bytes, the plain WAV header, as 16-bit samples in the
// machine's own byte order. It reads no header fields, so it suits only files laid out like these
// clips.
std::vector<int16_t> samplesOf(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<int16_t> out((bytes.size() - 44) / 2);
  std::copy_n(bytes.data() + 44, out.size() * 2, reinterpret_cast<char*>(out.data()));
  return out;
}

struct ClipCase {
  const char* name;
  bool music;
};
const ClipCase kClips[] = {
    {"WinSound", false},     {"LoseSound", false},  {"Clicksnd", false},      {"Coinsnd", false},
    {"Hobosnd", false},      {"Poorsnd", false},    {"Decentsnd", false},     {"Richsnd", false},
    {"Billionarysnd", false}, {"HurdleHit", false}, {"GamblingLose", false},  {"MoneyGet", false},
    {"StairWailLast", false}, {"WinjackPort", false}, {"GirlHappy", false},   {"Clap", false},
    {"WorngDoor", false},    {"true_Door", false},  {"X2Kiss", false},        {"X5BedKiss", true},
    {"firstbackground", true}, {"PoorHoboBg", true}, {"DecentRichBg", true},  {"Pool_Bg", true},
    {"Disco_Bg", true},      {"X2Bg", true},        {"Pool_Foot", true},      {"LoveBgX5", true},
};

TEST(SynthesisedClips, EveryClipIsAudibleMonoPcmOfItsKindsLength) {
  for (const ClipCase& c : kClips) {
    SCOPED_TRACE(c.name);
    std::string error;
    auto info = readWavInfo(clipFile(c.name), &error);
    ASSERT_TRUE(info) << error;
    EXPECT_EQ(info->sampleRate, 22050);
    EXPECT_EQ(info->channels, 1);
    EXPECT_EQ(info->bitsPerSample, 16);
    if (c.music) {
      EXPECT_GE(info->seconds(), 8.0);
      EXPECT_LE(info->seconds(), 20.0);
    } else {
      EXPECT_GE(info->seconds(), 0.04);
      EXPECT_LE(info->seconds(), 3.0);
    }
    const auto s = samplesOf(clipFile(c.name));
    double energy = 0;
    int clipped = 0;
    for (int16_t v : s) {
      // Summed as double because a single square can reach about a thousand million, and an int
      // would overflow after a few loud samples.
      energy += double(v) * v;
      // The sample is widened to int before abs, so -32768 becomes 32768 and is counted as clipped
      // too.
      clipped += std::abs(v) >= 32767;
    }
    // The root mean square as a share of full scale: 0.03 is a level of about 983 out of 32768.
    EXPECT_GT(std::sqrt(energy / s.size()) / 32768, 0.03) << "too quiet";
    EXPECT_EQ(clipped, 0);
  }
}

// A loop joins without a click: the step from its last sample back to its first is no bigger
// than the steps the music takes all the time.
TEST(SynthesisedClips, MusicLoopsJoinWithoutAStep) {
  for (const ClipCase& c : kClips) {
    if (!c.music) continue;
    SCOPED_TRACE(c.name);
    const auto s = samplesOf(clipFile(c.name));
    ASSERT_GT(s.size(), 2u);
    std::vector<int> steps;
    for (size_t i = 1; i < s.size(); ++i) steps.push_back(std::abs(s[i] - s[i - 1]));
    // Puts the 99th percentile in its sorted place without sorting the rest: of 1000 steps, index
    // 990. Only that element may be relied on afterwards. Taking the percentile rather than the
    // maximum keeps a few rare jumps from loosening the limit.
    std::nth_element(steps.begin(), steps.begin() + steps.size() * 99 / 100, steps.end());
    const int typical = steps[steps.size() * 99 / 100];
    EXPECT_LE(std::abs(s.front() - s.back()), typical);
  }
}

TEST(SynthesisedClips, EffectsEndInSilence) {
  for (const ClipCase& c : kClips) {
    if (c.music) continue;
    SCOPED_TRACE(c.name);
    const auto s = samplesOf(clipFile(c.name));
    // 64 is about 0.2 percent of full scale.
    EXPECT_LE(std::abs(s.back()), 64);
  }
}

TEST(WavHeader, MeasuresAFileAndNamesWhatIsWrongWithOthers) {
  const std::string good = testing::writeSilentWav("Measured", 1.25);
  auto info = readWavInfo(good);
  ASSERT_TRUE(info);
  // 1.25 s giving 1250 frames means the fixture writes 1000 frames a second.
  EXPECT_EQ(info->frames, 1250);
  EXPECT_DOUBLE_EQ(info->seconds(), 1.25);

  auto writeBytes = [](const std::string& name, const std::string& bytes) {
    // The silent file is written only to obtain a path; its content is then replaced. The stream
    // is a temporary, so it is closed, and the bytes written out, before the path is returned.
    const std::string path = testing::writeSilentWav(name, 0);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    return path;
  };
  std::string header;
  {
    std::ifstream in(good, std::ios::binary);
    header.assign(44, '\0');
    in.read(header.data(), 44);
  }
  std::string floatFormat = header;
  floatFormat[20] = 3;  // format tag 3: floating point
  struct Case {
    const char* label;
    std::string path;
    const char* why;
  };
  const Case cases[] = {
      {"missing", "/nonexistent/x.wav", "cannot open"},
      {"text", writeBytes("Text", "hello, this is not a sound file at all"), "not a RIFF/WAVE"},
      {"no data", writeBytes("NoData", header.substr(0, 36)), "no data chunk"},
      {"not pcm", writeBytes("FloatWav", floatFormat), "not PCM"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::string error;
    EXPECT_FALSE(readWavInfo(c.path, &error));
    // The message must name both the file and the reason.
    EXPECT_NE(error.find(c.path), std::string::npos) << error;
    EXPECT_NE(error.find(c.why), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace bd
