#pragma once
// The screens controller: the start, in-game, win and lose screens, the lose and win sequences, the
// loading splash, the rate-us popup, the level label and the reward counters.
#include "platform/core/clock.h"
#include "platform/core/event.h"
#include "platform/core/describe.h"
#include "platform/core/scene.h"
#include "platform/ui/ui.h"

namespace bd {

class UIManager : public Behaviour {
  BD_COMPONENT(UIManager)
 public:
  static void describe(Describer<UIManager>& d);

  Ref<GameObject> splashScreen;
  Ref<Image> splashloading;
  int Coin = 0;        // the reward of the level being played
  int Multiplier = 1;  // the finale's multiplier of that reward; 1 for an ordinary landing
  Ref<Transform> ClaimNext;
  Ref<Transform> Win_Coin_Destination;
  Ref<GameObject> RateUsScr;
  Ref<Text> LevelText;
  Ref<GameObject> StartScreen, InGameScreen, GameWinScreen, GameOverScreen;
  // Shown on the start screen while a level build is held back for want of a network.
  Ref<GameObject> NoInternetNotice;
  // The in-game screen's skip control, hidden from the finish line on.
  Ref<GameObject> SkipButton;
  // Shown for a moment when the triple claim finds no video to show.
  Ref<GameObject> NoVideoNote;

  void ShowStartScreen();
  void ShowInGameScreen();
  // Waits, then shows the lose screen; the caller starts it under itself.
  Sequence Lose(float time);
  void DisAbleScrWinLose();
  void ConsentAccepted();

  // The win sequence: after 5 s shows the reward, banks it, flies ten coins and opens the win screen.
  Sequence win();
  // Raised as the win screen opens: the next level's build is a claim away.
  Event<> winShown;
  // Raised as the lose screen opens: a retry builds the level again.
  Event<> loseShown;
  // The triple claim: shows a rewarded video; its reward, once per win, banks three times the reward.
  void Claim3xfun();
  // Hides the skip control: a won level's reward must not be skipped away.
  void HideSkip();
  // The reward a win banks: the level's reward times the finale's multiplier.
  int BankedReward() const { return Coin * Multiplier; }

  void onDestroy() override;

 private:
  void EnableScreen(GameObject& screen);
  void DisableScreen(GameObject& screen);
  void detachCamera();
  void InstantiatBar_Image();
  Sequence ClaimWinBtn();
  Sequence showNoVideoNote();
  void videoRewardEarned();
  // Per win: a claim video is being watched; its reward has been paid.
  bool claimPending_ = false;
  bool claimPaid_ = false;

  Ref<Text> CoinBarUp;
  Ref<Text> CoinBar_WinScreen;
  TemplatePtr win_screenImage;
  Ref<Transform> Win_Coin_startPoint;
  Ref<Transform> BarInstiate_Parent;
  Ref<Transform> WinClaim_Btn;
};

}  // namespace bd
