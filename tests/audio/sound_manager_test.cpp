// The sound player: every effect, music and vibration method under its switch, the switch
// buttons and their sprites, the first frame and the shared instance.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "flow/game_fixture.h"
#include "keys/stored_keys.h"
#include "platform/core/log.h"

namespace bd::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Fixture that adds a sound player to the game shell. A test that needs switches turned off from
// the beginning must write them to the store before start(), because the first frame reads them to
// set the sprites and the music.
class SoundManagerTest : public GameShell {
 protected:
  // Builds the sound player and runs its first frame.
  void start() {
    addSoundManager();
    frames(1);
  }
  // Tests take events.size() just before the call under test and pass it here, so the audio lines
  // of the first frame do not count.
  std::vector<std::string> audioSince(size_t from) const { return lines("audio", from); }
  // Compares by name, with "none" for an image that has no sprite, so a failed check prints
  // something readable.
  std::string spriteOf(const Ref<Image>& image) const { return image->sprite ? image->sprite->name : "none"; }
};

// One table row: the name shown in a failure, the method to call and the clip it must play.
struct Effect {
  const char* method;
  void (SoundManager::*play)();
  const char* clip;
};

// Two tests loop over this table. A new effect method needs a row here, or neither of them covers
// it. The clip names must match those of the player letter for letter, odd spellings included.
const Effect kEffects[] = {
    {"Winfx", &SoundManager::Winfx, "WinSound"},
    {"KissX2fx", &SoundManager::KissX2fx, "X2Kiss"},
    {"Losefx", &SoundManager::Losefx, "LoseSound"},
    {"ClickSoundFx", &SoundManager::ClickSoundFx, "Clicksnd"},
    {"coinfx", &SoundManager::coinfx, "Coinsnd"},
    {"Hobofx", &SoundManager::Hobofx, "Hobosnd"},
    {"Poorfx", &SoundManager::Poorfx, "Poorsnd"},
    {"Decentfx", &SoundManager::Decentfx, "Decentsnd"},
    {"Richfx", &SoundManager::Richfx, "Richsnd"},
    {"Billionaryfx", &SoundManager::Billionaryfx, "Billionarysnd"},
    {"HurdleHitfx", &SoundManager::HurdleHitfx, "HurdleHit"},
    {"GamblingLosefx", &SoundManager::GamblingLosefx, "GamblingLose"},
    {"MoneyGetfx", &SoundManager::MoneyGetfx, "MoneyGet"},
    {"TrueDoorfx", &SoundManager::TrueDoorfx, "true_Door"},
    {"StairWailLastfx", &SoundManager::StairWailLastfx, "StairWailLast"},
    {"WinjackPortfx", &SoundManager::WinjackPortfx, "WinjackPort"},
    {"GirlHappyfx", &SoundManager::GirlHappyfx, "GirlHappy"},
    {"Clapfx", &SoundManager::Clapfx, "Clap"},
    {"WorngDoorfx", &SoundManager::WorngDoorfx, "WorngDoor"},
};

TEST_F(SoundManagerTest, EveryEffectPlaysItsClipOnceOverTheOthersWhileSoundIsOn) {
  start();
  for (const Effect& e : kEffects) {
    // Taken anew for each effect, so ElementsAre demands exactly one audio line per call: a
    // one-shot of the right clip, with nothing stopped or enabled beside it.
    const size_t from = events.size();
    std::invoke(e.play, *sound);
    EXPECT_THAT(audioSince(from), ElementsAre(std::string("audio source=audiosource action=oneshot clip=") + e.clip)) << e.method;
  }
  // All 19 clips must still be sounding at the end, which fails if a later effect cuts an earlier
  // one.
  EXPECT_EQ(audio.soundingClips("audiosource").size(), std::size(kEffects)) << "one-shots overlap";
}

TEST_F(SoundManagerTest, EveryEffectIsSilentWhileSoundIsOffWhateverTheOffValue) {
  // Zero means on and any other value means off. The button itself writes 1; 7 and -3 catch a
  // check that compares with 1 or only looks for positive values.
  for (int off : {1, 7, -3}) {
    store().setInt(keys::Sound, off);
    // Built on the first pass only, after the switch is already off. Later passes change the
    // stored value under the same player.
    if (!sound) start();
    const size_t from = events.size();
    for (const Effect& e : kEffects) std::invoke(e.play, *sound);
    EXPECT_THAT(audioSince(from), IsEmpty()) << off;
  }
}

TEST_F(SoundManagerTest, VibrationFollowsOnlyItsOwnSwitch) {
  start();
  sound->Vibrationplay();
  EXPECT_THAT(vibration.requests(), ElementsAre(1));
  EXPECT_THAT(lines("vibrate"), ElementsAre("vibrate ms=1"));
  // With sound and music both off a second request must still go through. Only the vibration
  // switch, set to 4 below, keeps the count at 2.
  store().setInt(keys::Sound, 1);
  store().setInt(keys::Music, 1);
  sound->Vibrationplay();
  EXPECT_EQ(vibration.requests().size(), 2u) << "sound and music switches leave vibration alone";
  store().setInt(keys::Vibrate, 4);
  sound->Vibrationplay();
  EXPECT_EQ(vibration.requests().size(), 2u);
}

TEST_F(SoundManagerTest, FreshStoreShowsOnSpritesEnablesBothLayersAndPlaysTheFirstMusic) {
  // Must exist before start(), or the line logged in the first frame would be missed.
  LogCapture log;
  start();
  EXPECT_EQ(spriteOf(sound->SoundButtonImage), "SoundOn");
  EXPECT_EQ(spriteOf(sound->VibrationButtonImage), "VibrationOn");
  EXPECT_EQ(spriteOf(sound->Bg_Music), "Bg_Musicon");
  EXPECT_TRUE(sound->BackGround_AudioSource->enabled());
  EXPECT_TRUE(sound->Pool_AudioSource->enabled());
  EXPECT_THAT(audio.soundingClips("BackGround_AudioSource"), ElementsAre("firstbackground"));
  EXPECT_THAT(log.lines(), ::testing::Contains("0")) << "the first frame logs the stored music switch";
}

TEST_F(SoundManagerTest, StoredOffSwitchesShowOffSpritesAndSilenceBothLayers) {
  // The three values differ on purpose: only the music switch holds 2, so finding "2" in the log
  // shows which switch was printed.
  store().setInt(keys::Sound, 7);
  store().setInt(keys::Vibrate, 1);
  store().setInt(keys::Music, 2);
  LogCapture log;
  start();
  EXPECT_EQ(spriteOf(sound->SoundButtonImage), "SoundOff");
  EXPECT_EQ(spriteOf(sound->VibrationButtonImage), "VibrationOff");
  EXPECT_EQ(spriteOf(sound->Bg_Music), "Bg_Musicoff");
  EXPECT_FALSE(sound->BackGround_AudioSource->enabled());
  EXPECT_FALSE(sound->Pool_AudioSource->enabled());
  EXPECT_THAT(log.lines(), ::testing::Contains("2"));
}

TEST_F(SoundManagerTest, MusicOffLeavesBothSourcesUntouchedWhateverTheClip) {
  store().setInt(keys::Music, 1);
  start();
  const size_t from = events.size();
  sound->Background_Music(sound->X2Bg);
  sound->PoolBackground_Music(sound->Pool_Foot);
  EXPECT_THAT(audioSince(from), IsEmpty());
  // Covers the first frame as well: with music off it must not have started the opening music
  // either.
  EXPECT_TRUE(audio.sounding().empty());
}

TEST_F(SoundManagerTest, MusicOnEnablesTheSourceAndPlaysTheClipFromItsStart) {
  start();
  // Only this source is switched off by hand, so only it should log an enable before its play. The
  // background source is already enabled and goes straight to play. The enable line shows a null
  // clip because the pool source has not been given one yet.
  sound->Pool_AudioSource->setEnabled(false);
  const size_t from = events.size();
  sound->PoolBackground_Music(sound->X5BedKiss);
  sound->Background_Music(sound->LoveBgX5);
  EXPECT_THAT(audioSince(from), ElementsAre("audio source=Pool_AudioSource action=enable clip=null",
                                            "audio source=Pool_AudioSource action=play clip=X5BedKiss",
                                            "audio source=BackGround_AudioSource action=play clip=LoveBgX5"));
  EXPECT_THAT(audio.soundingClips("BackGround_AudioSource"), ElementsAre("LoveBgX5"));
}

TEST_F(SoundManagerTest, SoundButtonFlipsTheStoredOffFlag) {
  // Starts from 7 rather than 1, so the flip has to treat any non-zero value as off and write 0.
  // An arithmetic flip such as 1 - value would store -6.
  store().setInt(keys::Sound, 7);
  start();
  sound->SoundOnOff();
  EXPECT_EQ(store().getInt(keys::Sound), 0);
  EXPECT_EQ(spriteOf(sound->SoundButtonImage), "SoundOn");
  const size_t from = events.size();
  sound->coinfx();
  EXPECT_THAT(audioSince(from), ElementsAre("audio source=audiosource action=oneshot clip=Coinsnd"));
  sound->SoundOnOff();
  EXPECT_EQ(store().getInt(keys::Sound), 1);
  EXPECT_EQ(spriteOf(sound->SoundButtonImage), "SoundOff");
}

TEST_F(SoundManagerTest, VibrationButtonFlipsAndShowsItsState) {
  start();
  sound->VibrateOnOff();
  EXPECT_EQ(store().getInt(keys::Vibrate), 1);
  EXPECT_EQ(spriteOf(sound->VibrationButtonImage), "VibrationOff");
  // The button must change what the next call does as well as the stored value and the sprite.
  sound->Vibrationplay();
  EXPECT_TRUE(vibration.requests().empty());
  sound->VibrateOnOff();
  EXPECT_EQ(store().getInt(keys::Vibrate), 0);
  EXPECT_EQ(spriteOf(sound->VibrationButtonImage), "VibrationOn");
}

TEST_F(SoundManagerTest, MusicOffSilencesBothLayersAndOnRestartsTheFirstMusic) {
  start();
  // Gives both layers clips other than the opening music, so restarting that music can be told
  // apart from resuming the old clip.
  sound->Background_Music(sound->X2Bg);
  sound->PoolBackground_Music(sound->Pool_Foot);
  sound->Music_onoff();
  EXPECT_EQ(store().getInt(keys::Music), 1);
  EXPECT_EQ(spriteOf(sound->Bg_Music), "Bg_Musicoff");
  EXPECT_TRUE(audio.soundingClips("BackGround_AudioSource").empty());
  EXPECT_TRUE(audio.soundingClips("Pool_AudioSource").empty());
  sound->coinfx();
  EXPECT_THAT(audio.soundingClips("audiosource"), ElementsAre("Coinsnd")) << "effects do not follow the music switch";

  sound->Music_onoff();
  EXPECT_EQ(store().getInt(keys::Music), 0);
  EXPECT_EQ(spriteOf(sound->Bg_Music), "Bg_Musicon");
  EXPECT_THAT(audio.soundingClips("BackGround_AudioSource"), ElementsAre("firstbackground")) << "the x2 music is replaced";
  EXPECT_TRUE(sound->Pool_AudioSource->enabled());
  EXPECT_TRUE(audio.soundingClips("Pool_AudioSource").empty()) << "the pool layer is only re-enabled";
}

TEST_F(SoundManagerTest, ASecondSoundPlayerNeverTakesOverWhileTheFirstLives) {
  SoundManager& first = addSoundManager("First");
  SoundManager& second = addSoundManager("Second");
  // Checked before any frame has run: the shared instance is taken on creation, not on start.
  EXPECT_EQ(SoundManager::instance.get(), &first);
  frames(1);
  EXPECT_EQ(SoundManager::instance.get(), &first);
  (void)second;
  scene.destroy(first.gameObject());
  frames(1);
  // The second player is still alive here but is not promoted. The reference stays empty until
  // another player is created.
  EXPECT_FALSE(SoundManager::instance);
  SoundManager& third = addSoundManager("Third");
  EXPECT_EQ(SoundManager::instance.get(), &third) << "the shared one is gone: the next one created takes its place";
}

}  // namespace
}  // namespace bd::testing
