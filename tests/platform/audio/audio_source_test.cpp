// AudioSource over the headless backend: the main clip, one-shots over it, disabling, the trace.
#include <gtest/gtest.h>

#include "platform/audio/audio_wav_fixture.h"
#include "platform/audio/audio.h"
#include "platform/bindings/headless/audio_recorder.h"
#include "platform/bindings/headless/driver.h"
#include "platform/core/log.h"
#include "support/allocation_counter.h"

namespace bd {
namespace {

using Strings = std::vector<std::string>;

// Drives AudioSource components against HeadlessAudio, which keeps track of what would be sounding
// instead of playing it. Each clip made here is backed by a silent WAV file of the wanted length,
// so sounds end when the engine has been stepped past that length. Tests act on the source, step
// the engine and compare the names of the sounding clips, in the order they were started. The
// fixture also gathers the audio trace as lines of text. The last two tests build their own
// engines, one to count allocations and one to run with no audio backend.
AudioClipPtr clipOf(const std::string& name, double seconds) {
  auto c = std::make_shared<AudioClip>();
  c->name = name;
  c->file = testing::writeSilentWav(name, seconds);
  return c;
}

class AudioSourceTest : public ::testing::Test {
 public:
  // The backend is added before any source exists, and the sink is set before the component is
  // added, so the trace begins with the source's first enable. The history is kept so that a test
  // can compare event counts.
  AudioSourceTest() : audio(engine.addModule<HeadlessAudio>(HeadlessAudio::History::Kept)) {
    engine.trace().setSink([this](const TraceEvent& e) {
      if (e.kind != "audio") return;
      std::string line;
      for (auto& [k, v] : e.fields) {
        auto* s = std::get_if<std::string>(&v.value);
        // Joins the field values with spaces and leaves out their keys; a value that is not a
        // string becomes a dash, as in "Speaker enable -".
        line += (line.empty() ? "" : " ") + (s ? *s : std::string("-"));
      }
      trace.push_back(line);
    });
    // The parent is there so that the source can also be switched off from above.
    holder = &engine.scene().createObject("Holder");
    speakerObject = &engine.scene().createObject("Speaker", &holder->transform());
    source = &speakerObject->addComponent<AudioSource>();
  }
  Strings sounding() const { return audio.soundingClips("Speaker"); }

  Strings trace;  // outlives the engine, whose shutdown still disables the source
  Engine engine;
  HeadlessAudio& audio;
  GameObject* holder;
  GameObject* speakerObject;
  AudioSource* source;
  AudioClipPtr music = clipOf("Music", 1.0);
  AudioClipPtr coin = clipOf("Coin", 0.5);
  AudioClipPtr kiss = clipOf("Kiss", 0.5);
};

TEST_F(AudioSourceTest, OneShotsSoundOverTheMainClipAndEachOther) {
  source->clip = music;
  source->loop = true;
  source->play();
  source->playOneShot(coin);
  runSeconds(engine, 0.25f);
  source->playOneShot(kiss);
  EXPECT_EQ(sounding(), (Strings{"Music", "Coin", "Kiss"}));
  EXPECT_TRUE(source->isPlaying());

  // At 0.6 s the coin, started at 0, has passed its 0.5 s, while the kiss, started at 0.25, lasts
  // until 0.75.
  runSeconds(engine, 0.35f);  // the coin is over, the kiss still sounds
  EXPECT_EQ(sounding(), (Strings{"Music", "Kiss"}));
  runSeconds(engine, 2.0f);  // the looping clip outlives its length
  EXPECT_EQ(sounding(), (Strings{"Music"}));

  source->playOneShot(coin);
  source->play();  // restarting the main clip leaves the one-shot alone
  // The restarted music now comes after the coin, since the list follows the order of starting.
  EXPECT_EQ(sounding(), (Strings{"Coin", "Music"}));
}

TEST_F(AudioSourceTest, PlayRestartsTheMainClipFromItsStart) {
  source->clip = music;
  source->play();
  runSeconds(engine, 0.6f);
  source->play();
  runSeconds(engine, 0.7f);  // 1.3 s after the first start, 0.7 s into the second
  EXPECT_TRUE(source->isPlaying());
  EXPECT_EQ(sounding(), (Strings{"Music"}));
  // Now 1.1 s into the second start, past the clip's length of 1 s.
  runSeconds(engine, 0.4f);
  EXPECT_FALSE(source->isPlaying());
  EXPECT_TRUE(sounding().empty());
}

TEST_F(AudioSourceTest, DisablingSilencesEverythingAndPlayThenDoesNothing) {
  // The three ways a source can be off: by itself, through its object, or through an ancestor. All
  // must behave alike.
  struct Case {
    const char* name;
    std::function<void(AudioSourceTest&, bool)> setOn;
  };
  const Case cases[] = {
      {"the source", [](AudioSourceTest& t, bool on) { t.source->setEnabled(on); }},
      {"its object", [](AudioSourceTest& t, bool on) { t.speakerObject->setActive(on); }},
      {"its parent", [](AudioSourceTest& t, bool on) { t.holder->setActive(on); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    source->clip = music;
    source->loop = true;
    source->play();
    source->playOneShot(coin);
    c.setOn(*this, false);
    EXPECT_TRUE(sounding().empty());
    EXPECT_FALSE(source->isPlaying());

    // Counted after the switch-off, so what that itself recorded is left out, and the plays that
    // follow must add nothing.
    const size_t events = audio.events().size();
    source->play();
    source->playOneShot(kiss);
    runSeconds(engine, 0.1f);
    EXPECT_TRUE(sounding().empty());
    EXPECT_EQ(audio.events().size(), events);

    c.setOn(*this, true);  // enabling alone plays nothing without playOnAwake
    EXPECT_TRUE(sounding().empty());
    source->play();
    EXPECT_EQ(sounding(), (Strings{"Music"}));
    // Stops the looping music so that the next case starts from silence.
    source->stop();
  }
}

TEST_F(AudioSourceTest, PlayOnAwakePlaysTheClipEachTimeTheSourceIsEnabled) {
  source->clip = music;
  source->playOnAwake = true;
  // The source was enabled when the fixture added it, before playOnAwake was set, so it has to go
  // off and on again for the flag to act.
  source->setEnabled(false);
  EXPECT_TRUE(sounding().empty());
  source->setEnabled(true);
  EXPECT_EQ(sounding(), (Strings{"Music"}));
}

TEST_F(AudioSourceTest, TraceNamesSourceActionAndClip) {
  source->clip = music;
  source->play();
  source->playOneShot(coin);
  source->setEnabled(false);
  source->play();  // disabled: no event
  source->clip = nullptr;
  source->setEnabled(true);
  source->play();  // no clip: nothing to play
  // The disable line names Music because the clip was still set then; the last enable comes after
  // it was cleared and shows a dash.
  EXPECT_EQ(trace, (Strings{"Speaker enable -", "Speaker play Music", "Speaker oneshot Coin", "Speaker disable Music", "Speaker enable -"}));
}

TEST_F(AudioSourceTest, VolumeChangesReachTheSoundingClip) {
  source->clip = music;
  source->volume = 0.8f;
  source->play();
  source->volume = 0.25f;
  // Setting the field does not call the backend; the new volume is passed on when a frame runs.
  runFrames(engine, 1);
  ASSERT_EQ(audio.sounding().size(), 1u);
  EXPECT_FLOAT_EQ(audio.sounding()[0].volume, 0.25f);
}

TEST_F(AudioSourceTest, PauseHoldsEverySoundUntilResumed) {
  source->clip = music;
  source->play();
  source->playOneShot(coin);
  audio.pauseAll();
  // Twice the length of the longer clip: if paused time counted, both would be over.
  runSeconds(engine, 2.0f);
  EXPECT_EQ(sounding(), (Strings{"Music", "Coin"}));
  audio.resumeAll();
  // The coin has used up its 0.5 s by now, while the music has 0.4 s left.
  runSeconds(engine, 0.6f);
  EXPECT_EQ(sounding(), (Strings{"Music"}));
}

TEST_F(AudioSourceTest, ClipWithoutReadableFileIsNamedInTheLogAndSoundsUntilStopped) {
  auto broken = std::make_shared<AudioClip>();
  broken->name = "Broken";
  broken->file = "/nonexistent/Broken.wav";
  LogCapture log;
  source->clip = broken;
  source->play();
  EXPECT_TRUE(log.contains("clip 'Broken'"));
  EXPECT_TRUE(log.contains("/nonexistent/Broken.wav"));
  // With no readable file there is no length to end on, so a clip that does not loop still counts
  // as playing after 5 s.
  runSeconds(engine, 5.0f);
  EXPECT_TRUE(source->isPlaying());
  source->stop();
  EXPECT_FALSE(source->isPlaying());
}

TEST_F(AudioSourceTest, DestroyedSourceFallsSilent) {
  source->clip = music;
  source->loop = true;
  source->play();
  engine.scene().destroy(*speakerObject);
  runFrames(engine, 1);
  EXPECT_TRUE(audio.sounding().empty());
}

// A source readied with the clips it will play sounds them without reading a file, and a source
// name too long for a short string is not copied as they play: sounds in play allocate nothing.
TEST(AudioSourcePrepared, ItsFirstPlaysAllocateNothingAndLastTheirFilesLengths) {
  if (!testing::allocationsCounted()) GTEST_SKIP() << "allocations are not counted under AddressSanitizer";
  // At 23 characters this is longer than the strings libstdc++ (15) and libc++ (22) hold without
  // allocating, so any copy made while playing would show in the count.
  const std::string name = "Background music source";
  for (bool prepared : {true, false}) {
    SCOPED_TRACE(prepared ? "prepared" : "not prepared");
    Engine engine;
    HeadlessAudio& audio = engine.addModule<HeadlessAudio>();
    // A sink that builds lines of text, as the fixture's does, would add its own allocations to
    // the count.
    engine.trace().setSink(nullptr);
    AudioSource& source = engine.scene().createObject(name).addComponent<AudioSource>();
    AudioClipPtr music = clipOf("Music", 1.0), coin = clipOf("Coin", 0.5);
    if (prepared)
      for (const AudioClipPtr& c : {music, coin}) source.prepare(c);
    source.clip = music;
    // A frame runs before counting starts, so work done on the first frame is not charged to the
    // plays.
    runFrames(engine, 1);
    long allocations = 0;
    {
      // Only the calls in this block are counted. The total is read before the counter goes out of
      // scope, and the checks come after it, so their own allocations do not matter.
      testing::AllocationCounter counter;
      source.play();
      source.playOneShot(coin);
      source.stop();
      source.play();
      source.playOneShot(coin);
      allocations = counter.count();
    }
    if (prepared)
      EXPECT_EQ(allocations, 0);
    else
      EXPECT_GT(allocations, 0) << "the count tells a first play that reads its file";
    EXPECT_EQ(audio.soundingClips(name), (Strings{"Music", "Coin"}));
    runSeconds(engine, 0.6f);
    EXPECT_EQ(audio.soundingClips(name), (Strings{"Music"})) << "the coin lasted as long as its file";
    // 1.1 s after the last play, so the music of 1 s is over as well.
    runSeconds(engine, 0.5f);
    EXPECT_TRUE(audio.soundingClips(name).empty());
  }
}

TEST(AudioSourceWithoutBackend, StaysSilentAndStillTraces) {
  Engine engine;
  int events = 0;
  engine.trace().setSink([&](const TraceEvent& e) { events += e.kind == "audio"; });
  auto& s = engine.scene().createObject("Speaker").addComponent<AudioSource>();
  s.clip = clipOf("Music", 1.0);
  s.play();
  s.playOneShot(s.clip);
  runFrames(engine, 2);
  // With no backend nothing can sound, so the source reports that it is not playing even though
  // its play was traced.
  EXPECT_FALSE(s.isPlaying());
  EXPECT_EQ(events, 3);  // enable, play, oneshot
}

}  // namespace
}  // namespace bd
