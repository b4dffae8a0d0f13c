#pragma once
// The one sound player: every effect through one source, the background music through two more,
// vibration, and the three persisted switches with the buttons that show and flip them.
#include "platform/audio/audio.h"
#include "platform/core/describe.h"
#include "platform/core/scene.h"
#include "platform/ui/ui.h"

namespace bd {

class SoundManager : public Behaviour {
  BD_COMPONENT(SoundManager)
 public:
  static void describe(Describer<SoundManager>& d);
  // The shared sound player: the first one created while no other lives.
  static Ref<SoundManager> instance;

  Ref<AudioSource> audiosource, BackGround_AudioSource, Pool_AudioSource;

  AudioClipPtr WinSound, LoseSound, Clicksnd, Coinsnd, Hobosnd, Poorsnd, Decentsnd, Richsnd, Billionarysnd, HurdleHit,
      GamblingLose, MoneyGet, StairWailLast, WinjackPort, GirlHappy, Clap, WorngDoor, true_Door, X2Kiss, X5BedKiss,
      firstbackground, PoorHoboBg, DecentRichBg, Pool_Bg, Disco_Bg, X2Bg, Pool_Foot, LoveBgX5;

  Ref<Image> SoundButtonImage, VibrationButtonImage, Bg_Music;
  SpritePtr SoundOn, SoundOff, VibrationOn, VibrationOff, Bg_Musicon, Bg_Musicoff;

  void onCreate() override;
  void onStart() override;

  // Switches, bound to the settings buttons.
  void SoundOnOff();
  void VibrateOnOff();
  void Music_onoff();

  // Music: plays the clip from its start on the source, only while music is switched on.
  void Background_Music(const AudioClipPtr& clip);
  void PoolBackground_Music(const AudioClipPtr& clip);

  // One-shot effects, each sounding only while effects are switched on.
  void Winfx();
  void KissX2fx();
  void Losefx();
  void ClickSoundFx();
  void coinfx();
  void Hobofx();
  void Poorfx();
  void Decentfx();
  void Richfx();
  void Billionaryfx();
  void HurdleHitfx();
  void GamblingLosefx();
  void MoneyGetfx();
  void TrueDoorfx();
  void StairWailLastfx();
  void WinjackPortfx();
  void GirlHappyfx();
  void Clapfx();
  void WorngDoorfx();

  void Vibrationplay();

 private:
  void SpriteChanger();
  void playEffect(const AudioClipPtr& clip);
  void playMusic(AudioSource& source, const AudioClipPtr& clip);
};

}  // namespace bd
