// The SDL2_mixer backend on SDL's dummy audio driver, and the silent game without a device.
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "platform/audio/audio.h"
#include "platform/bindings/mixer/mixer_audio.h"
#include "platform/core/log.h"
#include "platform/engine.h"

namespace bd {
namespace {

// Sets an environment variable for the life of the guard.
class EnvGuard {
 public:
  EnvGuard(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value, 1);
  }
  ~EnvGuard() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

AudioClipPtr synthesised(const std::string& name) {
  auto c = std::make_shared<AudioClip>();
  c->name = name;
  c->file = std::string(BD_CLIPS_DIR) + "/" + name + ".wav";
  return c;
}

TEST(MixerAudio, PlaysLoopsAndOneShotsPerSourceOnTheDummyDevice) {
  EnvGuard driver("SDL_AUDIODRIVER", "dummy");
  MixerAudio audio;
  ASSERT_TRUE(audio.deviceOpen());
  const auto music = audio.addSource("Music");
  const auto effects = audio.addSource("Effects");

  audio.play(music, *synthesised("firstbackground"), true, 1.0f);
  audio.playOneShot(effects, *synthesised("Clap"), 1.0f);
  EXPECT_TRUE(audio.isPlaying(music));
  EXPECT_FALSE(audio.isPlaying(effects));  // one-shots are not the source's main clip

  audio.stop(effects);  // stopping one source leaves the other sounding
  EXPECT_TRUE(audio.isPlaying(music));

  audio.pauseAll();
  EXPECT_TRUE(audio.paused());
  EXPECT_TRUE(audio.isPlaying(music));
  audio.resumeAll();

  audio.removeSource(music);
  EXPECT_FALSE(audio.isPlaying(music));
}

// A clip made at the device's own rate loads as a copy of its samples; at any other rate the mixer
// resamples the whole clip on its first play, which took 30 ms for a music clip mid-run.
TEST(MixerAudio, TheDeviceRunsAtTheRateTheClipsAreMadeAt) {
  EnvGuard driver("SDL_AUDIODRIVER", "dummy");
  MixerAudio audio;
  ASSERT_TRUE(audio.deviceOpen());
  int frequency = 0;
  Uint16 format = 0;
  int channels = 0;
  ASSERT_NE(Mix_QuerySpec(&frequency, &format, &channels), 0);
  const auto info = readWavInfo(synthesised("Pool_Bg")->file);
  ASSERT_TRUE(info);
  EXPECT_EQ(frequency, info->sampleRate);
}

// Decoding every music clip at once held the first frames for tens of milliseconds: prepared
// clips are decoded one a frame, and a clip played before its turn still plays at once.
TEST(MixerAudio, PreparedClipsAreDecodedOneAFrameAndPlayBeforeTheirTurn) {
  EnvGuard driver("SDL_AUDIODRIVER", "dummy");
  MixerAudio audio;
  ASSERT_TRUE(audio.deviceOpen());
  Engine engine;
  const auto music = audio.addSource("Music");
  for (const char* name : {"Pool_Bg", "Clap", "Pool_Bg", "firstbackground"}) audio.prepare(*synthesised(name));
  EXPECT_EQ(audio.clipsWaiting(), 4u);

  audio.frameUpdate(engine);
  EXPECT_EQ(audio.clipsWaiting(), 3u);
  audio.play(music, *synthesised("firstbackground"), true, 1.0f);  // before its turn
  EXPECT_TRUE(audio.isPlaying(music));
  for (int frame = 0; frame < 3; ++frame) audio.frameUpdate(engine);
  EXPECT_EQ(audio.clipsWaiting(), 0u);
  EXPECT_TRUE(audio.isPlaying(music));

  audio.prepare(*synthesised("Clap"));  // decoded already: nothing waits
  EXPECT_EQ(audio.clipsWaiting(), 0u);
  audio.frameUpdate(engine);
}

TEST(MixerAudio, ManyOneShotsFindChannels) {
  EnvGuard driver("SDL_AUDIODRIVER", "dummy");
  MixerAudio audio;
  ASSERT_TRUE(audio.deviceOpen());
  const auto a = audio.addSource("A");
  const auto b = audio.addSource("B");
  LogCapture log;
  for (int i = 0; i < 100; ++i) audio.playOneShot(a, *synthesised("Clap"), 0.5f);
  audio.play(b, *synthesised("Disco_Bg"), true, 1.0f);
  EXPECT_TRUE(audio.isPlaying(b));
  audio.stop(a);  // halting a's one-shots must not touch b's channel
  EXPECT_TRUE(audio.isPlaying(b));
  EXPECT_TRUE(log.lines().empty());
}

TEST(MixerAudio, UnloadableClipIsNamedAndSilent) {
  EnvGuard driver("SDL_AUDIODRIVER", "dummy");
  MixerAudio audio;
  ASSERT_TRUE(audio.deviceOpen());
  const auto s = audio.addSource("S");
  AudioClip missing{"Nowhere", "/nonexistent/Nowhere.wav"};
  LogCapture log;
  audio.play(s, missing, false, 1.0f);
  audio.play(s, missing, false, 1.0f);
  EXPECT_FALSE(audio.isPlaying(s));
  ASSERT_EQ(log.lines().size(), 1u);  // said once per clip file
  EXPECT_TRUE(log.contains("'Nowhere'"));
  EXPECT_TRUE(log.contains("/nonexistent/Nowhere.wav"));
}

TEST(MixerAudio, WithoutADeviceTheGameRunsSilentWithOneLine) {
  EnvGuard driver("SDL_AUDIODRIVER", "no-such-driver");
  LogCapture log;
  MixerAudio audio;
  EXPECT_FALSE(audio.deviceOpen());
  const auto s = audio.addSource("S");
  audio.play(s, *synthesised("Coinsnd"), false, 1.0f);
  audio.playOneShot(s, *synthesised("Coinsnd"), 1.0f);
  EXPECT_FALSE(audio.isPlaying(s));
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_TRUE(log.contains("no audio device"));
  EXPECT_TRUE(log.contains("silent"));
}

}  // namespace
}  // namespace bd
