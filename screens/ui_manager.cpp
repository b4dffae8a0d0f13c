/*
 * Switches the screens by activating and deactivating their objects, and pays level rewards into
 * the stored CoinBarUp counter. The win() sequence banks the reward, clears the two claim flags
 * and then opens the win screen. From there Claim3xfun() may show a video, and videoRewardEarned()
 * banks three times the reward when the ad manager raises rewardEarned. The delayed steps are
 * sequences, so objects they use can change or go while they wait.
 */
#include "screens/ui_manager.h"

#include <string>

#include "audio/sound_manager.h"
#include "keys/stored_keys.h"
#include "platform/engine.h"
#include "services/ads_manager.h"

namespace bd {

namespace {
constexpr float kNoteTime = 2.0f;  // seconds the "No video available" note stays
}  // namespace

BD_REGISTER(UIManager)

void UIManager::describe(Describer<UIManager>& d) {
  // Content sets these fields by the names given here, so a rename must be made in the content
  // too. The two claim flags are registered as state, which content is refused to set.
  d.field("splashScreen", &UIManager::splashScreen)
      .field("splashloading", &UIManager::splashloading)
      .field("Coin", &UIManager::Coin)
      .field("Multiplier", &UIManager::Multiplier)
      .field("CoinBarUp", &UIManager::CoinBarUp)
      .field("CoinBar_WinScreen", &UIManager::CoinBar_WinScreen)
      .field("win_screenImage", &UIManager::win_screenImage)
      .field("Win_Coin_startPoint", &UIManager::Win_Coin_startPoint)
      .field("BarInstiate_Parent", &UIManager::BarInstiate_Parent)
      .field("ClaimNext", &UIManager::ClaimNext)
      .field("Win_Coin_Destination", &UIManager::Win_Coin_Destination)
      .field("RateUsScr", &UIManager::RateUsScr)
      .field("WinClaim_Btn", &UIManager::WinClaim_Btn)
      .field("LevelText", &UIManager::LevelText)
      .field("StartScreen", &UIManager::StartScreen)
      .field("InGameScreen", &UIManager::InGameScreen)
      .field("GameWinScreen", &UIManager::GameWinScreen)
      .field("GameOverScreen", &UIManager::GameOverScreen)
      .field("NoInternetNotice", &UIManager::NoInternetNotice)
      .field("SkipButton", &UIManager::SkipButton)
      .field("NoVideoNote", &UIManager::NoVideoNote)
      .state("claimPending", &UIManager::claimPending_)
      .state("claimPaid", &UIManager::claimPaid_);
  d.op("ShowStartScreen", &UIManager::ShowStartScreen)
      .op("ShowInGameScreen", &UIManager::ShowInGameScreen)
      .op("DisAbleScrWinLose", &UIManager::DisAbleScrWinLose)
      .op("ConsentAccepted", &UIManager::ConsentAccepted)
      .op("Claim3xfun", &UIManager::Claim3xfun);
}

void UIManager::ShowStartScreen() {
  StartScreen->setActive(true);
  InGameScreen->setActive(false);
  // Brings back a control that HideSkip() may have hidden. It is optional, while the two screens
  // above must be set.
  if (SkipButton) SkipButton->setActive(true);
}

void UIManager::HideSkip() {
  if (SkipButton) SkipButton->setActive(false);
}

void UIManager::ShowInGameScreen() {
  InGameScreen->setActive(true);
  StartScreen->setActive(false);
}

void UIManager::EnableScreen(GameObject& screen) { screen.setActive(true); }
void UIManager::DisableScreen(GameObject& screen) { screen.setActive(false); }

void UIManager::detachCamera() {
  // Unparents the camera, so it stops following whatever carried it.
  if (Camera* cam = engine().mainCamera()) cam->transform().setParent(nullptr, true);
}

Sequence UIManager::Lose(float time) {
  co_await wait(time);
  detachCamera();
  EnableScreen(*GameOverScreen);
  DisableScreen(*GameWinScreen);
  // Raised last, so listeners find the lose screen already open.
  loseShown.raise();
}

void UIManager::DisAbleScrWinLose() {
  detachCamera();
  GameWinScreen->setActive(false);
  GameOverScreen->setActive(false);
}

void UIManager::ConsentAccepted() {
  splashScreen->setActive(true);
  // The callback holds its own reference and tests it, because the splash may be destroyed during
  // the 3 s fill.
  Ref<GameObject> splash = splashScreen;
  engine().tweens().fill(*splashloading, 1.0f, 3.0f).onComplete([splash] {
    if (splash) splash->setActive(false);
  });
  engine().store().setInt(keys::Accept, 1);
  ShowStartScreen();
}

Sequence UIManager::win() {
  co_await wait(5.0f);
  // With Coin 50 and Multiplier 3 the label reads "50 x3" and 150 is banked; with Multiplier 1 it
  // reads "50".
  CoinBar_WinScreen->setText(Multiplier > 1 ? std::to_string(Coin) + " x" + std::to_string(Multiplier) : std::to_string(Coin));
  KeyValueStore& store = engine().store();
  // Banked before ClaimWinBtn() starts, because that sequence reads the stored total for its
  // label.
  store.setInt(keys::CoinBarUp, keys::saturatingAdd(keys::readCounter(store, keys::CoinBarUp), BankedReward()));
  // Cleared for each win; otherwise a claim paid on an earlier win would block this one.
  claimPending_ = false;
  claimPaid_ = false;
  InstantiatBar_Image();
  startSequence(ClaimWinBtn());
  EnableScreen(*GameWinScreen);
  DisableScreen(*GameOverScreen);
  winShown.raise();
}

void UIManager::InstantiatBar_Image() {
  engine().tweens().playAll();
  for (int i = 0; i < 10; ++i) {
    GameObject& coin = scene().instantiate(*win_screenImage, Win_Coin_startPoint->position(), identityQuat());
    coin.transform().setParent(BarInstiate_Parent.get(), true);
  }
}

Sequence UIManager::ClaimWinBtn() {
  co_await wait(0.6f);
  CoinBarUp->setText(std::to_string(engine().store().getInt(keys::CoinBarUp)));
  WinClaim_Btn->gameObject().setActive(true);
}

void UIManager::Claim3xfun() {
  if (claimPaid_) return;
  AdsManager* ads = AdsManager::instance.get();
  // Sampled before ShowRewardedVideo(), which may replace the ad with a fresh request.
  const bool loaded = ads && ads->hasLoadedVideo();
  if (ads) {
    ads->rewardEarned.add<&UIManager::videoRewardEarned>(this);
    ads->ShowRewardedVideo(false);  // with none loaded, this asks for the next one
  }
  if (!loaded) {
    startSequence(showNoVideoNote());
    return;
  }
  claimPending_ = true;
}

void UIManager::videoRewardEarned() {
  // Clearing the flag on the first call means a repeated event cannot pay the same claim twice.
  if (!claimPending_) return;
  claimPending_ = false;
  claimPaid_ = true;
  InstantiatBar_Image();
  KeyValueStore& store = engine().store();
  // The reward is widened to 64 bits before it is tripled. With a banked reward of 100 this adds
  // 300, so the win brings 400 in total.
  store.setInt(keys::CoinBarUp, keys::saturatingAdd(keys::readCounter(store, keys::CoinBarUp), 3 * static_cast<int64_t>(BankedReward())));
  CoinBarUp->setText(std::to_string(store.getInt(keys::CoinBarUp)));
}

Sequence UIManager::showNoVideoNote() {
  if (!NoVideoNote) co_return;
  NoVideoNote->setActive(true);
  co_await wait(kNoteTime);
  // Tested again, because the note may have been destroyed during the wait.
  if (NoVideoNote) NoVideoNote->setActive(false);
}

void UIManager::onDestroy() {
  // The ad manager outlives this scene, so a handler left behind would be called on a destroyed
  // object.
  if (AdsManager* ads = AdsManager::instance.get()) ads->rewardEarned.remove<&UIManager::videoRewardEarned>(this);
}

}  // namespace bd
