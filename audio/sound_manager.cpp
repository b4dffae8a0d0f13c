/*
 * Plays the game's music and sound effects and triggers vibration, each behind its own switch in
 * the player's store. The store is the only place the switches are kept: a toggle writes there,
 * and SpriteChanger then reads all three back to set the button pictures and the music sources.
 * Clips are prepared when the object is created, and onStart brings the buttons and music in line
 * with what was saved. After that each request to play checks its switch at the moment of the
 * call.
 */
#include "audio/sound_manager.h"

#include <string>

#include "keys/stored_keys.h"
#include "platform/engine.h"
#include "platform/core/log.h"
#include "platform/input/vibration.h"

namespace bd {

BD_REGISTER(SoundManager)

Ref<SoundManager> SoundManager::instance;

// Binds members to names given as text. The text is separate from the C++ identifier, so renaming
// a member does not change it, and changing the text breaks whatever looks the member up by that
// name. The operations bound here take no arguments; Background_Music and PoolBackground_Music,
// which need a clip, are not among them.
void SoundManager::describe(Describer<SoundManager>& d) {
  d.field("audiosource", &SoundManager::audiosource)
      .field("BackGround_AudioSource", &SoundManager::BackGround_AudioSource)
      .field("Pool_AudioSource", &SoundManager::Pool_AudioSource);
  d.field("WinSound", &SoundManager::WinSound)
      .field("LoseSound", &SoundManager::LoseSound)
      .field("Clicksnd", &SoundManager::Clicksnd)
      .field("Coinsnd", &SoundManager::Coinsnd)
      .field("Hobosnd", &SoundManager::Hobosnd)
      .field("Poorsnd", &SoundManager::Poorsnd)
      .field("Decentsnd", &SoundManager::Decentsnd)
      .field("Richsnd", &SoundManager::Richsnd)
      .field("Billionarysnd", &SoundManager::Billionarysnd)
      .field("HurdleHit", &SoundManager::HurdleHit)
      .field("GamblingLose", &SoundManager::GamblingLose)
      .field("MoneyGet", &SoundManager::MoneyGet)
      .field("StairWailLast", &SoundManager::StairWailLast)
      .field("WinjackPort", &SoundManager::WinjackPort)
      .field("GirlHappy", &SoundManager::GirlHappy)
      .field("Clap", &SoundManager::Clap)
      .field("WorngDoor", &SoundManager::WorngDoor)
      .field("true_Door", &SoundManager::true_Door)
      .field("X2Kiss", &SoundManager::X2Kiss)
      .field("X5BedKiss", &SoundManager::X5BedKiss)
      .field("firstbackground", &SoundManager::firstbackground)
      .field("PoorHoboBg", &SoundManager::PoorHoboBg)
      .field("DecentRichBg", &SoundManager::DecentRichBg)
      .field("Pool_Bg", &SoundManager::Pool_Bg)
      .field("Disco_Bg", &SoundManager::Disco_Bg)
      .field("X2Bg", &SoundManager::X2Bg)
      .field("Pool_Foot", &SoundManager::Pool_Foot)
      .field("LoveBgX5", &SoundManager::LoveBgX5);
  d.field("SoundButtonImage", &SoundManager::SoundButtonImage)
      .field("VibrationButtonImage", &SoundManager::VibrationButtonImage)
      .field("Bg_Music", &SoundManager::Bg_Music);
  d.field("SoundOn", &SoundManager::SoundOn)
      .field("SoundOff", &SoundManager::SoundOff)
      .field("VibrationOn", &SoundManager::VibrationOn)
      .field("VibrationOff", &SoundManager::VibrationOff)
      .field("Bg_Musicon", &SoundManager::Bg_Musicon)
      .field("Bg_Musicoff", &SoundManager::Bg_Musicoff);
  d.op("SoundOnOff", &SoundManager::SoundOnOff)
      .op("VibrateOnOff", &SoundManager::VibrateOnOff)
      .op("Music_onoff", &SoundManager::Music_onoff)
      .op("Winfx", &SoundManager::Winfx)
      .op("KissX2fx", &SoundManager::KissX2fx)
      .op("Losefx", &SoundManager::Losefx)
      .op("ClickSoundFx", &SoundManager::ClickSoundFx)
      .op("coinfx", &SoundManager::coinfx)
      .op("Hobofx", &SoundManager::Hobofx)
      .op("Poorfx", &SoundManager::Poorfx)
      .op("Decentfx", &SoundManager::Decentfx)
      .op("Richfx", &SoundManager::Richfx)
      .op("Billionaryfx", &SoundManager::Billionaryfx)
      .op("HurdleHitfx", &SoundManager::HurdleHitfx)
      .op("GamblingLosefx", &SoundManager::GamblingLosefx)
      .op("MoneyGetfx", &SoundManager::MoneyGetfx)
      .op("TrueDoorfx", &SoundManager::TrueDoorfx)
      .op("StairWailLastfx", &SoundManager::StairWailLastfx)
      .op("WinjackPortfx", &SoundManager::WinjackPortfx)
      .op("GirlHappyfx", &SoundManager::GirlHappyfx)
      .op("Clapfx", &SoundManager::Clapfx)
      .op("WorngDoorfx", &SoundManager::WorngDoorfx)
      .op("Vibrationplay", &SoundManager::Vibrationplay);
}

void SoundManager::onCreate() {
  // The first object to get here becomes the shared instance. A later one does not replace it
  // while it is set, but still prepares its own clips below.
  if (!instance) instance = this;
  // Every clip is read as the game scene is made, so that no sound in play reads a file.
  static constexpr AudioClipPtr SoundManager::*kClips[] = {
      &SoundManager::WinSound,      &SoundManager::LoseSound,   &SoundManager::Clicksnd,     &SoundManager::Coinsnd,
      &SoundManager::Hobosnd,       &SoundManager::Poorsnd,     &SoundManager::Decentsnd,    &SoundManager::Richsnd,
      &SoundManager::Billionarysnd, &SoundManager::HurdleHit,   &SoundManager::GamblingLose, &SoundManager::MoneyGet,
      &SoundManager::StairWailLast, &SoundManager::WinjackPort, &SoundManager::GirlHappy,    &SoundManager::Clap,
      &SoundManager::WorngDoor,     &SoundManager::true_Door,   &SoundManager::X2Kiss,       &SoundManager::X5BedKiss,
      &SoundManager::firstbackground, &SoundManager::PoorHoboBg, &SoundManager::DecentRichBg, &SoundManager::Pool_Bg,
      &SoundManager::Disco_Bg,      &SoundManager::X2Bg,        &SoundManager::Pool_Foot,    &SoundManager::LoveBgX5};
  // The table holds pointers to members, so one loop covers all the clip fields, music included. A
  // new clip field needs an entry there as well as in describe, or it is not prepared here.
  // Without an audiosource no clip is prepared.
  if (audiosource)
    for (AudioClipPtr SoundManager::*clip : kClips) audiosource->prepare(this->*clip);
  // The music sources are prepared with no clip: the music clips are in the table above, and
  // playMusic picks one later.
  for (const Ref<AudioSource>& music : {BackGround_AudioSource, Pool_AudioSource})
    if (music) music->prepare(nullptr);
}

void SoundManager::onStart() {
  // With music switched on this also starts firstbackground, so it is what begins the scene's
  // music.
  SpriteChanger();
  // Logs the number as stored, not the on or off that switchOn makes of it.
  logLine(std::to_string(engine().store().getInt(keys::Music)));
}

void SoundManager::SoundOnOff() {
  // The switch has to be flipped before SpriteChanger runs, because that reads the store again;
  // the other way round the button would show the old state. The two toggles below follow the same
  // order.
  keys::flipSwitch(engine().store(), keys::Sound);
  SpriteChanger();
}

void SoundManager::VibrateOnOff() {
  keys::flipSwitch(engine().store(), keys::Vibrate);
  SpriteChanger();
}

void SoundManager::Music_onoff() {
  keys::flipSwitch(engine().store(), keys::Music);
  SpriteChanger();
}

// Sets all three buttons and both music sources from the store, whichever switch was changed. The
// button images and the music sources are used directly, so the scene must have set them before
// onStart.
void SoundManager::SpriteChanger() {
  KeyValueStore& store = engine().store();
  SoundButtonImage->sprite = keys::switchOn(store, keys::Sound) ? SoundOn : SoundOff;
  VibrationButtonImage->sprite = keys::switchOn(store, keys::Vibrate) ? VibrationOn : VibrationOff;
  if (!keys::switchOn(store, keys::Music)) {
    // playMusic's own check only holds back new requests, so switching music off has to disable
    // both sources here as well.
    BackGround_AudioSource->setEnabled(false);
    Pool_AudioSource->setEnabled(false);
    Bg_Music->sprite = Bg_Musicoff;
  } else {
    // Both sources are enabled, but only the background one is given a clip and played. The pool
    // source waits for PoolBackground_Music.
    BackGround_AudioSource->setEnabled(true);
    Pool_AudioSource->setEnabled(true);
    // With music on, every call comes back to firstbackground, whatever clip the source held
    // before.
    Background_Music(firstbackground);
    Bg_Music->sprite = Bg_Musicon;
  }
}

// A request made while music is off is dropped before the clip is stored, so it is not remembered:
// switching music on later starts firstbackground and not the clip last asked for. When it is on,
// the source is enabled and given its clip before play is called.
void SoundManager::playMusic(AudioSource& source, const AudioClipPtr& clip) {
  if (!keys::switchOn(engine().store(), keys::Music)) return;
  source.setEnabled(true);
  source.clip = clip;
  source.play();
}

// Background and pool music have separate sources, and starting one does not stop the other here.
// A caller that wants only one of them has to see to that itself.
void SoundManager::Background_Music(const AudioClipPtr& clip) { playMusic(*BackGround_AudioSource, clip); }
void SoundManager::PoolBackground_Music(const AudioClipPtr& clip) { playMusic(*Pool_AudioSource, clip); }

// An effect asked for while sound is off is dropped, not kept for later. All effects go through
// the one audiosource, which must be set whenever sound is on; onCreate does without it, this does
// not.
void SoundManager::playEffect(const AudioClipPtr& clip) {
  if (!keys::switchOn(engine().store(), keys::Sound)) return;
  audiosource->playOneShot(clip);
}

// These wrappers take no arguments so that describe can bind them by name. A new effect needs its
// clip field, an entry in the table in onCreate, a wrapper here and both bindings in describe.
void SoundManager::Winfx() { playEffect(WinSound); }
void SoundManager::KissX2fx() { playEffect(X2Kiss); }
void SoundManager::Losefx() { playEffect(LoseSound); }
void SoundManager::ClickSoundFx() { playEffect(Clicksnd); }
void SoundManager::coinfx() { playEffect(Coinsnd); }
void SoundManager::Hobofx() { playEffect(Hobosnd); }
void SoundManager::Poorfx() { playEffect(Poorsnd); }
void SoundManager::Decentfx() { playEffect(Decentsnd); }
void SoundManager::Richfx() { playEffect(Richsnd); }
void SoundManager::Billionaryfx() { playEffect(Billionarysnd); }
void SoundManager::HurdleHitfx() { playEffect(HurdleHit); }
void SoundManager::GamblingLosefx() { playEffect(GamblingLose); }
void SoundManager::MoneyGetfx() { playEffect(MoneyGet); }
void SoundManager::TrueDoorfx() { playEffect(true_Door); }
void SoundManager::StairWailLastfx() { playEffect(StairWailLast); }
void SoundManager::WinjackPortfx() { playEffect(WinjackPort); }
void SoundManager::GirlHappyfx() { playEffect(GirlHappy); }
void SoundManager::Clapfx() { playEffect(Clap); }
void SoundManager::WorngDoorfx() { playEffect(WorngDoor); }

// Vibration follows its own switch alone, so it still works with sound and music turned off.
void SoundManager::Vibrationplay() {
  if (!keys::switchOn(engine().store(), keys::Vibrate)) return;
  vibrate(engine(), 1);
}

}  // namespace bd
